// An index over one hunspell dictionary's files (.aff and .dic) that cuts,
// for one word, the slice of both files that can bear on its analysis: the
// affix entries whose text the word can end (or begin) with, the dictionary
// lines that can be its roots or the parts of a compound, the conversion
// entries it meets, and every other line of the .aff that is no affix,
// conversion or suggestion table. libhunspell reads that slice (a few
// hundred bytes instead of 14 MB for hunspell-ko) and gives the analyses it
// would give over the whole files: the slice is a superset of what its
// search can reach, found without regard to flags or conditions, which
// libhunspell then applies itself.
//
// The index holds offsets into the two source files only, which it reads
// through a read-only mapping: whatever an index file holds, the text that
// reaches libhunspell is the package's own lines. An index file is matched
// to its sources by path, size and modification time; every offset is
// checked against its file and must land at the start of a line of the
// right kind before its text is used, and a file that fails a check is
// reported as corrupt (the caller builds the index anew).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::forms {

class HunspellIndex {
 public:
  // The index of `aff` and `dic`: read from `cache_dir` when a file there
  // matches them, else built (and written there, atomically, when
  // `cache_dir` is not empty and can be written). Fails when a source
  // cannot be read or uses what the slice cannot honour (COMPLEXPREFIXES,
  // IGNORE, anchored conversions, a non-UTF-8 encoding: the caller then
  // hands libhunspell the whole files). `rebuild` skips the cache file (found corrupt) and
  // replaces it.
  static Result<std::unique_ptr<HunspellIndex>> Open(const std::string& aff, const std::string& dic,
                                                     const std::string& cache_dir, bool rebuild = false);
  // Builds the index in memory, without reading or writing any cache.
  static Result<std::unique_ptr<HunspellIndex>> Build(const std::string& aff, const std::string& dic);
  ~HunspellIndex();
  HunspellIndex(const HunspellIndex&) = delete;
  HunspellIndex& operator=(const HunspellIndex&) = delete;

  struct Slice {
    std::string aff;
    std::string dic;
    std::size_t roots = 0;  // lines of the .dic in `dic`
  };
  // The slice for `word` (UTF-8, at most a few hundred bytes). Fails when
  // the index turns out corrupt.
  Result<Slice> SliceFor(std::string_view word) const;

  // `text` through the dictionary's output conversion (OCONV), which the
  // slices leave out: libhunspell applies it to each analysis, which
  // Output does instead for the few that come out.
  Result<std::string> Output(std::string_view text) const;

  // True when the index was read from a cache file (false: built in this
  // process).
  bool from_cache() const { return from_cache_; }

  // The name of the cache file of `aff` within a cache directory.
  static std::string CacheName(const std::string& aff);

  struct Impl;

 private:
  explicit HunspellIndex(std::unique_ptr<Impl> impl, bool from_cache);
  std::unique_ptr<Impl> impl_;
  bool from_cache_;
};

}  // namespace quillix::forms
