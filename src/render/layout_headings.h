// The last steps of formatting a definition, on its wrapped text.
#pragma once

#include <string>
#include <string_view>

namespace quillix::render {

// Writes to `out` (replacing its content) what addSubEntrySpacing gives for
// `wrapped`, the output of the wrapping step; with `colour`, also what then
// replacing the bold markers by their colour sequences and colouring each
// heading that starts a line (kSubEntryHead) gives. One pass over the line
// starts does all of it.
void finishHeadings(std::string_view wrapped, bool colour, std::string& out);

}  // namespace quillix::render
