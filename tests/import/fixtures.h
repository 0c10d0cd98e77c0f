// Tiny dictionaries in the input formats of `import`, written by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fixture.h"

namespace quillix::import::testing {

using quillix::testing::TempDir;

// gzip of `data`; with `dictzip`, with the "RA" extra field dictzip writes.
std::string Gzip(std::string_view data, bool dictzip = false);

// A number in dictd's base64 digits.
std::string DictdDigits(std::uint64_t n);

// A tiny StarDict dictionary for a test to write.
struct StarDictFiles {
  std::string name = "dict";
  std::string bookname = "Tiny StarDict";
  std::string types = "m";  // sametypesequence; empty: each entry carries its types
  // Headword and the entry's data, already in the form `types` asks for.
  std::vector<std::pair<std::string, std::string>> entries;
  // Synonym and the number of its .idx entry.
  std::vector<std::pair<std::string, std::uint32_t>> synonyms;
  bool offset64 = false;
  bool dictzip = false;   // .dict.dz instead of .dict
  bool idx_gz = false;    // .idx.gz instead of .idx
  std::string ifo_extra;  // more .ifo lines
};

// Writes NAME.ifo, .idx, .dict and (with synonyms) .syn into `dir`; returns
// the .ifo's path.
std::string WriteStarDict(const TempDir& dir, const StarDictFiles& files);

// The .idx bytes of `entries` laid out one after another from offset 0.
std::string IdxBytes(const std::vector<std::pair<std::string, std::string>>& entries, bool offset64);

// A tiny dictd dictionary for a test to write.
struct DictdFiles {
  std::string name = "tiny";
  std::string short_name = "Tiny dictd";                     // empty: no 00-database-short entry
  std::vector<std::pair<std::string, std::string>> entries;  // headword, text
  bool dictzip = true;
};

// Writes NAME.index and NAME.dict(.dz); returns the .index's path.
std::string WriteDictd(const TempDir& dir, const DictdFiles& files);

}  // namespace quillix::import::testing
