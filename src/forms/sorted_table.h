// Files of the language data's indexes read a page at a time, and sorted
// tables of (key, value) rows within them, read a block at a time.
//
// A lookup reads a few hundred scattered bytes of indexes of megabytes: a
// mapping would make resident (and count in the process's memory) the
// large folios the kernel keeps such files in, most of a file for one
// word. So the files are read with pread, a page or a block at a time, and
// what was read is kept; a table keeps the first key of each block in
// memory, so that narrowing a range of rows reads one block, not one for
// each step of a binary search.
//
// Table layout (little-endian): rows, blocks, the byte size of the
// samples; the end of each block (from the table's start); the samples (a
// length byte and the first key of each block); the blocks, each the
// 16-bit offsets of its rows then the rows (a length byte and the key, a
// 16-bit length and the value). Every length and offset is checked before
// it is used: a damaged table reads as failed (ok() false), never past its
// bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"

namespace quillix::forms {

// FNV-1a, 64 bits: the checksums of the index files' headers and the
// names that tell their sources apart.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ull);

// Writes `bytes` to `dir`/`name` under a temporary name and renames it
// into place, so that a reader sees a whole file or none; creates `dir`.
// False when it cannot (the caller then keeps the bytes in memory).
bool WriteFileAtomically(const std::string& bytes, const std::string& dir, const std::string& name);

// A file, or bytes in memory, read by pages that are kept until Trim.
// Not thread safe.
class PagedFile {
 public:
  static Result<PagedFile> Open(const std::string& path, std::uint64_t max_bytes);
  static PagedFile InMemory(std::string bytes);
  PagedFile() = default;
  PagedFile(PagedFile&& o) noexcept;
  PagedFile& operator=(PagedFile&& o) noexcept;
  ~PagedFile();

  std::uint64_t size() const { return size_; }
  std::int64_t mtime_ns() const { return mtime_ns_; }
  // Drops the pages kept when they are many (between lookups only: views
  // of them end).
  void Trim();

  // The bytes from `offset` to the end of its page; empty past the end or
  // when the page cannot be read. Valid until Trim.
  std::string_view From(std::uint64_t offset);
  // `size` bytes from `offset` into `out`; false when they cannot be read.
  bool Read(std::uint64_t offset, std::size_t size, std::string& out);

 private:
  struct Page {
    std::unique_ptr<char[]> data;
    std::size_t size;
  };
  int fd_ = -1;
  std::string memory_;  // the bytes of an in-memory file
  std::uint64_t size_ = 0;
  std::int64_t mtime_ns_ = 0;
  std::unordered_map<std::uint64_t, Page> pages_;
};

class SortedTable {
 public:
  // The bytes of a table of `rows`, sorted by key (keys of at most 255
  // bytes, values of at most 65535).
  static std::string Write(const std::vector<std::pair<std::string, std::string>>& rows);

  // The table of `size` bytes at `offset` of `file`, which must outlive it;
  // its counts and samples are read now. Fails when they do not fit.
  static Result<SortedTable> Open(PagedFile& file, std::uint64_t offset, std::uint64_t size);

  std::size_t rows() const { return rows_; }
  bool ok() const { return ok_; }
  void Trim();

  std::string_view Key(std::size_t row);
  std::string_view Value(std::size_t row);

  // The rows whose keys begin with the same `depth` bytes: [lo, hi).
  struct Range {
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::size_t depth = 0;
    bool empty() const { return lo >= hi; }
  };
  Range All() const { return {0, rows_, 0}; }
  // The rows of `r` whose next byte is `c`.
  Range Step(Range r, unsigned char c);
  Range Step(Range r, std::string_view bytes);
  // Calls f(row) for the rows of `r` whose key is exactly its bytes (the
  // shorter keys sort first).
  template <class F>
  void ForExact(Range r, F f) {
    for (std::size_t row = r.lo; row < r.hi && ok_ && Key(row).size() == r.depth; ++row) f(row);
  }
  // The rows whose key is `key`.
  Range Find(std::string_view key);

 private:
  static constexpr std::size_t kBlockRows = 64;
  // The first row of [lo, hi) whose byte at `depth` is at least `c` (or
  // more than `c`, when `after`).
  std::size_t Bound(std::size_t lo, std::size_t hi, std::size_t depth, int c, bool after);
  // The row's bytes within its block (a length byte, the key, a 16-bit
  // length, the value); empty when damaged.
  std::string_view Row(std::size_t row);
  // The key and value of a row; false when damaged.
  bool Parts(std::size_t row, std::string_view& key, std::string_view& value);
  int ByteAt(std::string_view key, std::size_t depth) const {
    return key.size() > depth ? static_cast<unsigned char>(key[depth]) : -1;
  }

  PagedFile* file_ = nullptr;
  std::uint64_t offset_ = 0;
  std::uint64_t size_ = 0;
  std::size_t rows_ = 0;
  std::vector<std::uint32_t> block_ends_;  // from the table's start
  std::uint64_t blocks_at_ = 0;            // where block 0 starts
  std::string samples_;                    // the first key of each block, each after its length
  std::vector<std::uint32_t> sample_at_;   // where each block's is in samples_
  std::unordered_map<std::size_t, std::string> blocks_;
  std::size_t last_block_ = 0;         // the block read last
  const std::string* last_ = nullptr;  // its bytes, or null
  bool ok_ = true;
};

}  // namespace quillix::forms
