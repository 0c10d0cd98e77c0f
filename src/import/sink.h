// Where the readers of the input formats hand their entries.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace quillix::import {

class EntrySink {
 public:
  virtual ~EntrySink() = default;

  // Entry `seq` of the input being read (numbered from 0 in the order of its
  // index): a headword as the input spells it and its definition in the
  // layout's markup. Fails for a headword that is not valid UTF-8 or too
  // long; the caller names the file and the entry.
  virtual Status Add(std::uint64_t seq, std::string_view headword, std::string_view text) = 0;
  // Another headword for the text of entry `target` of the same input
  // (StarDict synonyms).
  virtual Status AddSynonym(std::string_view headword, std::uint64_t target) = 0;
  // An entry left out (nothing in it that can be shown), counted.
  virtual void Skip() = 0;
};

}  // namespace quillix::import
