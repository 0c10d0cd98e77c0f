// The lookup results the rendering tests print, by headword, as the lookup
// layer would return them.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/hit.h"

namespace quillix::render::testing {

inline lookup::Hit MakeHit(std::string headword, std::string source, std::int64_t overlap,
                           std::string definition, std::vector<db::DuplicateEntry> duplicates = {}) {
  lookup::Hit h;
  h.entry.group = "ko-en";
  h.entry.headword = std::move(headword);
  h.entry.source_dict = std::move(source);
  h.entry.overlap_count = overlap;
  h.entry.definition = std::move(definition);
  h.duplicates = std::move(duplicates);
  return h;
}

inline const std::map<std::string_view, lookup::Hit>& SampleHits() {
  static const std::map<std::string_view, lookup::Hit> hits = {
      {"apple", MakeHit("Apple", "dictA", 1, "a fruit")},
      {"empty", MakeHit("Empty", "dictA", 0, "")},
      {"multi", MakeHit("Multi", "dictB", 1, "line one<br>line two")},
      {"esc", MakeHit("<a&b> \"q\" 's'\t\x01", "src&<x>", 1, "1 &lt; 2 &amp;&amp; 3 &gt; 2")},
      {"dup2", MakeHit("Dup2", "dictA", 2, "shared two", {{"dictA", "only one"}})},
      {"dup3",
       MakeHit("Dup3", "dictA", 3, "shared three",
               {{"dictA", "first def"}, {"dictB", "second<br>def"}, {"dictC", "third & <b>bold</b>"}})},
      {"bold", MakeHit("Bold", "dictA", 1, "<b>run</b> fast")},
      {"sub", MakeHit("Sub", "dictA", 1, "ab. 가다1 [동사] 움직이다.")},
  };
  return hits;
}

// The outcome of a lookup that found the named sample entries, in order.
inline lookup::Outcome Found(const std::vector<std::string_view>& names) {
  lookup::Outcome outcome;
  for (std::string_view n : names) outcome.hits.push_back(SampleHits().at(n));
  outcome.stopped_at = outcome.hits.size();
  return outcome;
}

// The same when the duplicates query of hits[stopped_at] failed: later hits
// have no duplicates attached.
inline lookup::Outcome FailedAt(const std::vector<std::string_view>& names, std::size_t stopped_at) {
  lookup::Outcome outcome = Found(names);
  for (std::size_t i = stopped_at; i < outcome.hits.size(); ++i) outcome.hits[i].duplicates.clear();
  outcome.error = Error("query duplicates: no such table: raw_entries");
  outcome.stopped_at = stopped_at;
  return outcome;
}

}  // namespace quillix::render::testing
