// The index files of a StarDict dictionary: the .ifo description, the .idx
// index (a headword ending in NUL, then the offset of its data, 32 or 64
// bits, and the size, 32 bits, big-endian) and the .syn synonyms (a word
// ending in NUL, then the number of an .idx entry, 32 bits).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "import/input_stream.h"

namespace quillix::import {

struct IfoInfo {
  std::string version;
  std::string bookname;
  std::uint64_t wordcount = 0;
  std::uint64_t synwordcount = 0;
  std::optional<std::uint64_t> idxfilesize;
  int idxoffsetbits = 32;
  std::string sametypesequence;  // empty: each entry names its own types
};

// The .ifo text; errors name `path`.
Result<IfoInfo> ParseIfo(std::string_view text, const std::string& path);

struct IdxRecord {
  std::string word;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// "entry N" or "entry N (\"word\")", N counted from 1, for messages.
std::string EntryName(std::uint64_t number, std::string_view word);

class IdxReader {
 public:
  IdxReader(InputStream& in, int offset_bits) : in_(in), offset_bits_(offset_bits) {}

  // The next record; false at the end. A record cut short, a headword of
  // more than kMaxHeadwordBytes or a size above kMaxDefinitionBytes fails,
  // naming the file and the entry.
  Result<bool> Next(IdxRecord& r);
  // Records read so far.
  std::uint64_t count() const { return count_; }

 private:
  InputStream& in_;
  int offset_bits_;
  std::uint64_t count_ = 0;
  std::string bytes_;
};

struct SynRecord {
  std::string word;
  std::uint32_t target = 0;  // the .idx entry, from 0
};

class SynReader {
 public:
  explicit SynReader(InputStream& in) : in_(in) {}
  // As IdxReader::Next.
  Result<bool> Next(SynRecord& r);
  std::uint64_t count() const { return count_; }

 private:
  InputStream& in_;
  std::uint64_t count_ = 0;
  std::string bytes_;
};

}  // namespace quillix::import
