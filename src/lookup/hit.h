// What a lookup returns to every front end: the entries found, each with its
// duplicate sources. Plain data; printing it needs no store.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "db/entry.h"

namespace quillix::lookup {

// One entry and, when its overlap count is above 1, its duplicate sources.
struct Hit {
  db::Entry entry;
  std::vector<db::DuplicateEntry> duplicates;
};

struct Outcome {
  std::vector<Hit> hits;       // every entry of the lookup, in order
  std::optional<Error> error;  // a duplicates query failed ...
  std::size_t stopped_at = 0;  // ... for hits[stopped_at]; hits.size() without error.
                               // Duplicates are filled only before it.
  // When the term itself had no entry: the term (trimmed) and the dictionary
  // forms of it whose entries are shown, in order, each once. Empty
  // otherwise.
  std::string term;
  std::vector<std::string> forms;
  // The same forms by reading of the term: one word each, or the words of
  // an eojeol that stands for several (들어있는: {들다, 있다}), in order.
  std::vector<std::vector<std::string>> readings;
  // How the term was read to find them (typed_terms.h: "typed in the Latin
  // layout"; keyboard_slips.h: "read as 먹었다"); empty when they are forms
  // of the term as it is.
  std::string typed;
};

}  // namespace quillix::lookup
