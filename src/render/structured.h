// Markdown, JSON and XML rendering of the entries of a console lookup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "render/output_mode.h"

namespace quillix::render {

// Appends the entries to `out` as Markdown, an indented JSON document or an
// XML document (md, json, xml). The records, duplicates included, are built
// first; on their error, or for any other mode ("unsupported output mode: %s"),
// nothing is appended.
Status printStructuredEntries(const Context& ctx, const db::Store& store,
                              const std::vector<db::Entry>& entries, OutputMode mode,
                              std::string_view source_prefix, std::string& out);

}  // namespace quillix::render
