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
// its duplicates; the other modes append nothing.
Status AppendEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out);

// The duplicates block of a plain entry; nothing for fewer than two items.
void AppendPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out);

// The duplicates block of a rich card; nothing for fewer than two items.
// Colour sequences are written only in the rich mode.
void AppendRichDuplicates(const std::vector<db::DuplicateEntry>& dups, OutputMode mode, std::string& out);

}  // namespace quillix::render
