// The dictionaries named on the command line, recognised by their files:
// StarDict by its .ifo, dictd by its .index, a word list by .tsv or .tab
// (either possibly gzipped), each with the companion files it needs.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace quillix::import {

enum class Format { kStarDict, kDictd, kTsv };

struct Input {
  Format format = Format::kTsv;
  std::string path;      // as given: the .ifo, the .index or the word list
  std::string index;     // StarDict .idx, .idx.gz or .idx.dz; dictd .index; the word list
  std::string data;      // .dict or .dict.dz (not for a word list)
  std::string synonyms;  // StarDict .syn, when there is one

  // Every file the input reads.
  std::vector<std::string> Files() const;
};

// Fails for a name of another kind, a file that does not exist and a
// missing companion file, naming the file.
Result<Input> FindInput(const std::string& path);

// The file name without its folder and its dictionary suffixes: "words" for
// "lists/words.tsv.gz".
std::string InputStem(const std::string& path);

}  // namespace quillix::import
