// The suggestions of `suggest` in every output mode, their one JSON shape
// (console, REST and MCP), and the console's notes on standard error about
// dictionary forms shown and near misses.
#pragma once

#include <string>
#include <vector>

#include "lookup/hit.h"
#include "lookup/suggest.h"
#include "render/json_writer.h"
#include "render/output_mode.h"

namespace quillix::render {

// Appends the suggestions in the given mode: a count line and one line each
// (rich, plain), a Markdown list, an indented JSON document or an XML
// document, each ending in a newline.
void AppendSuggestions(const std::vector<lookup::Suggestion>& suggestions, OutputMode mode, bool colour,
                       std::string& out);

// Appends {"results": [{"headword", "distance", "overlap_count", "form"}, ...]}
// without a trailing newline.
void AppendSuggestionsJson(std::string& out, const std::vector<lookup::Suggestion>& suggestions,
                           const JsonOptions& opts);

// "no entry for T: showing its dictionary form F\n" (forms, when several),
// empty when the outcome shows no dictionary form.
std::string FormsNote(const lookup::Outcome& outcome);

// "no entry for T: did you mean A, B, C?\n"; empty without suggestions.
std::string DidYouMeanNote(std::string_view term, const std::vector<lookup::Suggestion>& suggestions);

}  // namespace quillix::render
