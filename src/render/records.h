// The result records shared by Markdown, JSON, XML, REST and MCP output, and
// their JSON ({"results": [...]}) and XML (<results><result>...) documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "render/json_writer.h"

namespace quillix::render {

// One source dictionary's definition of a shared entry (plain form).
struct duplicateOut {
  std::string SourceDict;
  std::string Definition;

  bool operator==(const duplicateOut&) const = default;
};

// One dictionary entry; Definition is in the plain form.
struct entryOut {
  std::string Group;
  std::string Headword;
  std::string SourceDict;
  std::int64_t Overlap = 0;
  std::string Definition;
  std::vector<duplicateOut> Duplicates;  // left out of JSON and XML when empty

  bool operator==(const entryOut&) const = default;
};

// One record per entry, in order. Entries with an overlap count above 1 get
// their duplicate sources (filtered by source_prefix); a failed duplicates
// query is returned unchanged and no records are.
Result<std::vector<entryOut>> buildEntryOutput(const Context& ctx, const db::Store& store,
                                               const std::vector<db::Entry>& entries,
                                               std::string_view source_prefix);

// Writes one record as a JSON object (members in field order).
void WriteEntryJson(JsonWriter& w, const entryOut& e);

// Appends {"results": [...]}; the array is [] when there are no records.
// No trailing newline.
void AppendPayloadJson(std::string& out, const std::vector<entryOut>& records, const JsonOptions& opts);

// Appends <results> with one <result> per record, indented by two spaces per
// level, without declaration or trailing newline.
void AppendPayloadXml(std::string& out, const std::vector<entryOut>& records);

}  // namespace quillix::render
