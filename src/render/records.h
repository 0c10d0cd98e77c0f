// The result records shared by Markdown, JSON, XML, REST and MCP output
// (their documents: render/markdown.h, json.h, xml.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lookup/hit.h"

namespace quillix::render {

// One source dictionary's definition of a shared entry (plain form).
struct DuplicateOut {
  std::string source_dict;
  std::string definition;

  bool operator==(const DuplicateOut&) const = default;
};

// One dictionary entry; the definition is in the plain form.
struct EntryOut {
  std::string group;
  std::string headword;
  std::string source_dict;
  std::int64_t overlap_count = 0;
  std::string definition;
  std::vector<DuplicateOut> duplicates;  // left out of JSON and XML when empty

  bool operator==(const EntryOut&) const = default;
};

// One record per hit, in order, with plain-form definitions; with
// `replace_controls` (Markdown, bound for a terminal) their control
// characters that are not white space become U+FFFD.
std::vector<EntryOut> BuildEntryOutput(std::span<const lookup::Hit> hits, bool replace_controls = false);

}  // namespace quillix::render
