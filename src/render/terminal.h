// Entry rendering of the console lookups: the plain and rich terminal styles,
// with md, json and xml handed to printStructuredEntries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "render/output_mode.h"

namespace quillix::render {

// Appends the entries of one lookup to `out` in the given mode. Entries with
// an overlap count above 1 get their duplicate sources (filtered by
// source_prefix). When that query fails in the plain or rich style, its error
// is returned and `out` keeps what was rendered up to that point.
Status printEntries(const Context& ctx, const db::Store& store, const std::vector<db::Entry>& entries,
                    OutputMode mode, std::string_view source_prefix, std::string& out);

// The duplicates block of a plain entry; nothing for fewer than two items.
void printPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out);

// The duplicates block of a rich card; nothing for fewer than two items.
// Colour sequences are written only in the rich mode.
void printRichDuplicates(const std::vector<db::DuplicateEntry>& dups, OutputMode mode, std::string& out);

}  // namespace quillix::render
