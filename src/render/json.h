// Every JSON shape the program answers with, built here only: the result
// records ({"results": [...]}), the group list (a bare array on the console,
// {"groups": [...]} in REST and MCP) and the suggestions. Members come in
// the order written; no trailing newline.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "lookup/gloss.h"
#include "lookup/suggest.h"
#include "render/records.h"

namespace quillix::render {

// One record as a JSON object (members in field order; duplicates left out
// when there are none).
void AppendEntryJson(JsonWriter& w, const EntryOut& e);

// {"results": [...]}; the array is [] when there are no records.
void AppendPayloadJson(std::string& out, const std::vector<EntryOut>& records, const JsonOptions& opts);

// ["en-ko", "ko-en"]: the console's group list.
void AppendGroupListJson(std::string& out, const std::vector<std::string>& groups, const JsonOptions& opts);

// {"groups": [...]}: the group list of REST and MCP.
void AppendGroupsPayloadJson(std::string& out, const std::vector<std::string>& groups,
                             const JsonOptions& opts);

// {"results": [{"headword", "distance", "overlap_count", "form"}, ...]}.
void AppendSuggestionsJson(std::string& out, const std::vector<lookup::Suggestion>& suggestions,
                           const JsonOptions& opts);

// The JSON Schemas of the REST and MCP answers above ({"results": records},
// {"groups": [...]}, {"results": suggestions}), written beside the writers so
// that the two name the same members.
void AppendPayloadSchema(JsonWriter& w);
void AppendGroupsPayloadSchema(JsonWriter& w);
void AppendSuggestionsSchema(JsonWriter& w);
void AppendGlossPayloadSchema(JsonWriter& w);

// One word of a gloss: {"surface", "forms": [...], "entries": [records]}.
void AppendGlossWordJson(JsonWriter& w, const lookup::GlossWord& word);

// {"words":[...]}: the gloss of a text on REST and MCP.
void AppendGlossPayloadJson(std::string& out, std::span<const lookup::GlossWord> words,
                            const JsonOptions& opts);

}  // namespace quillix::render
