// Entry rendering of the console lookups: the plain and rich terminal styles,
// with md, json and xml handed to AppendStructuredEntries.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "lookup/hit.h"
#include "render/output_mode.h"

namespace quillix::render {

// Appends the outcome of one lookup to `out` in the given mode. When a
// duplicates query failed, its error is returned: the plain and rich styles
// have then appended every entry before the failed one and that entry up to
// its duplicates; the other modes append nothing. Without `colour` the rich
// style writes no colour sequences (NO_COLOR) and keeps its layout. In the
// rich, plain and md modes the dictionary's text is shown with its control
// characters replaced by U+FFFD.
Status AppendEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out, bool colour = true);

// The duplicates block of a plain entry; nothing for fewer than two items.
void AppendPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out);

// The duplicates block of a rich card; nothing for fewer than two items.
// Colour sequences are written only with `colour`.
void AppendRichDuplicates(const std::vector<db::DuplicateEntry>& dups, bool colour, std::string& out);

}  // namespace quillix::render
