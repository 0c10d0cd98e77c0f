/*
 * Turns sorted rows into table bytes, puts index files on disk, and searches such tables with few
 * reads. SortedTable::Open brings a table's counts, block ends and samples into memory; Step then
 * narrows a range of rows one key byte at a time through Bound, which consults the samples before
 * it asks Row for a block, and Row fetches that block with PagedFile::Read. A failed read or a
 * damaged row clears ok_, which later lookups do not set again, so callers test ok() after a
 * lookup before using its result. Kept pages and blocks grow during lookups; Trim belongs between
 * them, since it ends the views handed out.
 */
#include "forms/sorted_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quillix::forms {

namespace {

constexpr std::size_t kPage = 4096;
// Pages kept at most; past it, all are dropped at the next Trim.
constexpr std::size_t kMaxPages = 4096;
// Tested in Trim only, so a single lookup may go past it.
constexpr std::size_t kMaxBlocks = 1024;

std::string ErrnoText() { return std::strerror(errno); }

void PutU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void PutU16(std::string& out, std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
// Copied with memcpy because the offsets are not aligned. The caller has checked that four bytes
// are there.
std::uint32_t GetU32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, sizeof v);
  return v;
}
std::uint16_t GetU16(std::string_view s, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, s.data() + at, sizeof v);
  return v;
}

}  // namespace

// Passing one call's result as `h` of the next hashes the two inputs as if they were joined, which
// is how a header and its signature share one checksum.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t h) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// The temporary file lies in `dir` itself, since rename cannot cross file systems.
bool WriteFileAtomically(const std::string& bytes, const std::string& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  const std::string final_path = dir + "/" + name;
  std::string tmp = final_path + ".tmp.XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write goes on from `done`; a write of nothing counts as failure, or the loop could
    // spin.
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The close comes first in the condition so that the descriptor is released after a failed write
  // too; its own error counts, as some write errors show up only there.
  ok = ::close(fd) == 0 && ok;
  // mkstemp creates the file readable by its owner alone, hence the chmod, done before the rename
  // makes the file visible under its final name.
  ok = ok && ::chmod(tmp.c_str(), 0644) == 0 && ::rename(tmp.c_str(), final_path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

Result<PagedFile> PagedFile::Open(const std::string& path, std::uint64_t max_bytes) {
  PagedFile f;
  f.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd_ < 0) return std::unexpected(Error("open " + path + ": " + ErrnoText()));
  struct stat st {};
  // From here on an early return closes the descriptor through f's destructor.
  if (::fstat(f.fd_, &st) != 0) return std::unexpected(Error("stat " + path + ": " + ErrnoText()));
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > max_bytes)
    return std::unexpected(Error(path + ": not a file of the language data"));
  f.size_ = static_cast<std::uint64_t>(st.st_size);
  f.mtime_ns_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  ::posix_fadvise(f.fd_, 0, 0, POSIX_FADV_RANDOM);
  return f;
}

PagedFile PagedFile::InMemory(std::string bytes) {
  PagedFile f;
  f.memory_ = std::move(bytes);
  f.size_ = f.memory_.size();
  return f;
}

PagedFile::PagedFile(PagedFile&& o) noexcept { *this = std::move(o); }

// Swapping hands this object's old descriptor to `o`, whose destructor closes it. For the move
// constructor the old descriptor is -1, so the source is left with nothing to close.
PagedFile& PagedFile::operator=(PagedFile&& o) noexcept {
  std::swap(fd_, o.fd_);
  std::swap(memory_, o.memory_);
  std::swap(size_, o.size_);
  std::swap(mtime_ns_, o.mtime_ns_);
  pages_.swap(o.pages_);
  return *this;
}

PagedFile::~PagedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void PagedFile::Trim() {
  if (pages_.size() > kMaxPages) pages_.clear();
}

// With a file of 6000 bytes, offset 5000 falls in page 1, which holds 6000 - 4096 = 1904 bytes;
// the view starts at 904 and has 1000 bytes. Loading other pages leaves earlier views valid,
// because each page has its own allocation.
std::string_view PagedFile::From(std::uint64_t offset) {
  if (offset >= size_) return {};
  // Bytes in memory have no pages: the view runs to their very end.
  if (fd_ < 0) return std::string_view(memory_).substr(offset);
  const std::uint64_t index = offset / kPage;
  auto it = pages_.find(index);
  if (it == pages_.end()) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPage, size_ - index * kPage));
    auto page = std::make_unique<char[]>(want);
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd_, page.get() + got, want - got, static_cast<off_t>(index * kPage + got));
      if (n < 0 && errno == EINTR) continue;
      // The file ended early or the read failed; the page is not kept, so a later call tries
      // again.
      if (n <= 0) return {};
      got += static_cast<std::size_t>(n);
    }
    it = pages_.emplace(index, Page{std::move(page), want}).first;
  }
  const auto at = static_cast<std::size_t>(offset - index * kPage);
  return std::string_view(it->second.data.get() + at, it->second.size - at);
}

bool PagedFile::Read(std::uint64_t offset, std::size_t size, std::string& out) {
  out.clear();
  // Compared by subtraction, since offset + size could wrap around.
  if (offset > size_ || size > size_ - offset) return false;
  if (fd_ < 0) {
    out.assign(memory_, offset, size);
    return true;
  }
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, out.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::string SortedTable::Write(const std::vector<std::pair<std::string, std::string>>& rows) {
  const std::size_t blocks = (rows.size() + kBlockRows - 1) / kBlockRows;
  std::string samples;
  std::string body;
  std::vector<std::uint32_t> ends;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = b * kBlockRows;
    const std::size_t last = std::min(rows.size(), first + kBlockRows);
    samples.push_back(static_cast<char>(rows[first].first.size()));
    samples.append(rows[first].first);
    std::string block;
    std::string data;
    for (std::size_t r = first; r < last; ++r) {
      // Offsets count from the block's start, past the offsets themselves. With two rows, the
      // first being "ab" with a 4-byte value, the offsets are 4 and 4 + (1 + 2 + 2 + 4) = 13.
      PutU16(block, static_cast<std::uint16_t>((last - first) * 2 + data.size()));
      data.push_back(static_cast<char>(rows[r].first.size()));
      data.append(rows[r].first);
      PutU16(data, static_cast<std::uint16_t>(rows[r].second.size()));
      data.append(rows[r].second);
    }
    body.append(block).append(data);
    ends.push_back(static_cast<std::uint32_t>(body.size()));
  }
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(rows.size()));
  PutU32(out, static_cast<std::uint32_t>(blocks));
  PutU32(out, static_cast<std::uint32_t>(samples.size()));
  const std::size_t head = out.size() + 4 * blocks + samples.size();
  for (const std::uint32_t end : ends) PutU32(out, static_cast<std::uint32_t>(head + end));
  out.append(samples).append(body);
  return out;
}

// The table keeps the address of `file`, so the file must not be moved afterwards; WordNet's Index
// moves its file into place before opening tables on it.
Result<SortedTable> SortedTable::Open(PagedFile& file, std::uint64_t offset, std::uint64_t size) {
  const Error damaged("damaged table in the index");
  SortedTable t;
  t.file_ = &file;
  t.offset_ = offset;
  t.size_ = size;
  std::string head;
  if (size < 12 || !file.Read(offset, 12, head)) return std::unexpected(damaged);
  t.rows_ = GetU32(head, 0);
  const std::size_t blocks = GetU32(head, 4);
  const std::size_t samples_size = GetU32(head, 8);
  // The block count must follow from the row count: 130 rows need (130 + 63) / 64 = 3 blocks.
  if (blocks != (t.rows_ + kBlockRows - 1) / kBlockRows || blocks > size / 4 ||
      samples_size > size - 12 - 4 * blocks)
    return std::unexpected(damaged);
  std::string rest;
  if (!file.Read(offset + 12, 4 * blocks + samples_size, rest)) return std::unexpected(damaged);
  t.blocks_at_ = 12 + 4 * blocks + samples_size;
  std::uint64_t previous = t.blocks_at_;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint32_t end = GetU32(rest, 4 * b);
    // Ends that do not descend keep the block sizes Row computes by subtraction from wrapping.
    if (end < previous || end > size) return std::unexpected(damaged);
    t.block_ends_.push_back(end);
    previous = end;
  }
  t.samples_ = rest.substr(4 * blocks);
  t.sample_at_.reserve(blocks);
  for (std::size_t b = 0, at = 0; b < blocks; ++b) {
    if (at >= t.samples_.size() || t.samples_.size() - at < 1u + static_cast<unsigned char>(t.samples_[at]))
      return std::unexpected(damaged);
    t.sample_at_.push_back(static_cast<std::uint32_t>(at));
    at += 1 + static_cast<unsigned char>(t.samples_[at]);
  }
  return t;
}

void SortedTable::Trim() {
  if (blocks_.size() > kMaxBlocks) {
    blocks_.clear();
    // last_ points into blocks_, so it must go with them; a null last_ makes Row look the block up
    // again.
    last_ = nullptr;
  }
}

// Probes that stay in one block reuse last_ without a map lookup. The pointer survives later
// insertions, as an unordered_map does not move its elements.
std::string_view SortedTable::Row(std::size_t row) {
  if (row >= rows_) {
    ok_ = false;
    return {};
  }
  const std::size_t b = row / kBlockRows;
  if (b != last_block_ || !last_) {
    auto it = blocks_.find(b);
    if (it == blocks_.end()) {
      const std::uint64_t begin = b == 0 ? blocks_at_ : block_ends_[b - 1];
      std::string bytes;
      if (!file_->Read(offset_ + begin, block_ends_[b] - begin, bytes)) {
        ok_ = false;
        return {};
      }
      it = blocks_.emplace(b, std::move(bytes)).first;
    }
    last_block_ = b;
    last_ = &it->second;
  }
  const std::string_view block = *last_;
  // The last block may be short: of 130 rows, block 2 holds 130 - 128 = 2.
  const std::size_t in_block = std::min(kBlockRows, rows_ - b * kBlockRows);
  const std::size_t i = row % kBlockRows;
  if (block.size() < 2 * in_block) {
    ok_ = false;
    return {};
  }
  const std::size_t begin = GetU16(block, 2 * i);
  const std::size_t end = i + 1 < in_block ? GetU16(block, 2 * (i + 1)) : block.size();
  // The smallest row has 3 bytes: a zero key length and a zero 16-bit value length.
  if (begin > end || end > block.size() || end - begin < 3) {
    ok_ = false;
    return {};
  }
  return block.substr(begin, end - begin);
}

bool SortedTable::Parts(std::size_t row, std::string_view& key, std::string_view& value) {
  const std::string_view r = Row(row);
  const std::size_t n = r.empty() ? 0 : static_cast<unsigned char>(r[0]);
  // The first test makes sure the value's length can be read before the second uses it. The sizes
  // must match exactly, so stray bytes in a row also count as damage.
  if (r.size() < 1 + n + 2 || r.size() != 1 + n + 2 + GetU16(r, 1 + n)) {
    ok_ = false;
    return false;
  }
  key = r.substr(1, n);
  value = r.substr(1 + n + 2);
  return true;
}

std::string_view SortedTable::Key(std::size_t row) {
  std::string_view key, value;
  return Parts(row, key, value) ? key : std::string_view();
}

std::string_view SortedTable::Value(std::size_t row) {
  std::string_view key, value;
  return Parts(row, key, value) ? value : std::string_view();
}

// The rows of [lo, hi) must share their first `depth` bytes; only then do their bytes at `depth`
// ascend and allow a binary search. A key that ends there gives -1 and sorts before every byte.
// Returns `hi` when no row passes.
std::size_t SortedTable::Bound(std::size_t lo, std::size_t hi, std::size_t depth, int c, bool after) {
  auto past = [&](int byte) { return after ? byte > c : byte >= c; };
  // First over the blocks' first keys in memory, then within one block.
  std::size_t first_sample = (lo + kBlockRows - 1) / kBlockRows;
  // For rows [70, 300) the samples tried are those of blocks 2 to 4, whose first rows are 128, 192
  // and 256. If block 3 is the first to pass, the search below covers rows 128 to 191, all in
  // block 2.
  std::size_t end_sample = hi == 0 ? 0 : (hi - 1) / kBlockRows + 1;
  std::size_t a = first_sample;
  std::size_t z = std::max(first_sample, end_sample);
  while (a < z) {
    const std::size_t mid = a + (z - a) / 2;
    const std::size_t at = sample_at_[mid];
    if (past(ByteAt(std::string_view(samples_).substr(at + 1, static_cast<unsigned char>(samples_[at])),
                    depth)))
      z = mid;
    else
      a = mid + 1;
  }
  // Rows before block a's first row fail the test; its first row (if in
  // range) passes: the bound is in between.
  std::size_t from = lo;
  std::size_t to = hi;
  if (a > first_sample) from = std::max(lo, (a - 1) * kBlockRows);
  if (a < std::max(first_sample, end_sample)) to = std::min(hi, a * kBlockRows);
  // After a failed read Key is empty and would steer the search wrongly, so it stops; the bound
  // returned then means nothing.
  while (from < to && ok_) {
    const std::size_t mid = from + (to - from) / 2;
    if (past(ByteAt(Key(mid), depth)))
      to = mid;
    else
      from = mid + 1;
  }
  return from;
}

// Among "go", "god", "gold", "got" at depth 2, 'l' gives lo = 2 ("gold") and hi = 3 ("got"). A key
// that has already ended, such as "go", drops out.
SortedTable::Range SortedTable::Step(Range r, unsigned char c) {
  if (r.empty()) return r;
  const std::size_t lo = Bound(r.lo, r.hi, r.depth, c, false);
  const std::size_t hi = Bound(lo, r.hi, r.depth, c, true);
  return {lo, hi, r.depth + 1};
}

SortedTable::Range SortedTable::Step(Range r, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size() && !r.empty(); ++i)
    r = Step(r, static_cast<unsigned char>(bytes[i]));
  return r;
}

SortedTable::Range SortedTable::Find(std::string_view key) {
  Range r = Step(All(), key);
  // Step stops once the range is empty, so a smaller depth means that no key begins with all of
  // `key`.
  if (r.depth != key.size()) return {0, 0, key.size()};
  // Longer keys with this prefix sort after the exact ones, so counting from lo finds each exact
  // row, repeated keys included.
  std::size_t end = r.lo;
  while (end < r.hi && ok_ && Key(end).size() == key.size()) ++end;
  return {r.lo, end, key.size()};
}

}  // namespace quillix::forms
