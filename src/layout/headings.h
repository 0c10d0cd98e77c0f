// The last steps of formatting a definition, on its wrapped text.
#pragma once

#include <string>
#include <string_view>

namespace quillix::layout {

// Writes to `out` (replacing its content) what AddSubEntrySpacing gives for
// `wrapped`, the output of the wrapping step; with `colour`, also what then
// replacing the bold markers by their colour sequences and colouring each
// heading that starts a line (kSubEntryHead) gives. One pass over the line
// starts does all of it. Without `sequences` the markers are removed and
// the headings left uncoloured: the coloured form's layout, no colour.
void FinishHeadings(std::string_view wrapped, bool colour, bool sequences, std::string& out);

}  // namespace quillix::layout
