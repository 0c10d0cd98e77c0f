// Markdown, JSON and XML rendering of the entries of a console lookup.
#pragma once

#include <string>

#include "base/error.h"
#include "lookup/hit.h"
#include "render/output_mode.h"

namespace quillix::render {

// Appends the outcome's entries to `out` as Markdown, an indented JSON
// document or an XML document (md, json, xml). When a duplicates query
// failed, or for any other mode ("unsupported output mode: %s"), nothing is
// appended and the error is returned.
Status AppendStructuredEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out);

}  // namespace quillix::render
