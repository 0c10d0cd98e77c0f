#include "download/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/strconv.h"
#include "download/files.h"

namespace quillix::download {

namespace {

constexpr std::uint32_t kLocalMagic = 0x04034b50, kCentralMagic = 0x02014b50, kEndMagic = 0x06054b50,
                        kEnd64Magic = 0x06064b50, kLocatorMagic = 0x07064b50;
constexpr std::uint64_t kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56, kCentralSize = 46, kLocalSize = 30;
// An end record is looked for in the archive's last bytes: its own size, the
// longest comment and room for a ZIP64 locator before it.
constexpr std::uint64_t kTailSize = kEndSize + 0xFFFF + kLocatorSize;
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint32_t kUnknown32 = 0xFFFFFFFF;

std::uint64_t Le(std::string_view b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Reads through a window of the source, so that sequential small reads (the
// central directory, local headers in offset order) take few system calls.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  Result<std::string_view> Read(std::uint64_t offset, std::uint64_t n) {
    if (offset > source_.size() || n > source_.size() - offset)
      return Fail("reaches past the end of the archive");
    if (offset < window_start_ || offset + n > window_start_ + window_.size()) {
      const std::uint64_t len =
          std::min<std::uint64_t>(std::max<std::uint64_t>(n, kWindow), source_.size() - offset);
      window_.resize(len);
      if (auto st = source_.ReadAt(offset, window_); !st) return Fail(st.error());
      window_start_ = offset;
    }
    return std::string_view(window_).substr(offset - window_start_, n);
  }

 private:
  static constexpr std::uint64_t kWindow = 64 * 1024;
  ByteSource& source_;
  std::string window_;
  std::uint64_t window_start_ = 0;
};

struct Directory {
  std::uint64_t offset = 0, size = 0, count = 0;
};

// The central directory an end record at `at` describes, following its
// ZIP64 locator when one stands right before it.
Result<Directory> DirectoryOf(Reader& r, std::string_view end, std::uint64_t at) {
  Directory d{.offset = Le(end, 16, 4), .size = Le(end, 12, 4), .count = Le(end, 10, 2)};
  if (at < kLocatorSize) return d;
  auto locator = r.Read(at - kLocatorSize, kLocatorSize);
  if (!locator) return Fail(locator.error());
  if (Le(*locator, 0, 4) != kLocatorMagic) return d;
  const std::uint64_t end64_at = Le(*locator, 8, 8);
  auto end64 = r.Read(end64_at, kEnd64Size);
  if (!end64 || Le(*end64, 0, 4) != kEnd64Magic) return Fail("damaged ZIP64 end of central directory record");
  return Directory{.offset = Le(*end64, 48, 8), .size = Le(*end64, 40, 8), .count = Le(*end64, 32, 8)};
}

// Whether the bytes at `at` could be taken for the end record by a reader:
// its signature, a single disk, and as many entries on it as in all.
bool LooksLikeEnd(std::string_view tail, std::size_t at) {
  return Le(tail, at, 4) == kEndMagic && Le(tail, at + 4, 4) == 0 &&
         Le(tail, at + 8, 2) == Le(tail, at + 10, 2);
}

// The one end record of the archive.
Result<Directory> FindDirectory(Reader& r, std::uint64_t size) {
  if (size < kEndSize) return Fail("not a ZIP archive: no end of central directory record");
  const std::uint64_t tail_start = size - std::min(size, kTailSize);
  auto tail_view = r.Read(tail_start, size - tail_start);
  if (!tail_view) return Fail(tail_view.error());
  const std::string tail(*tail_view);  // the reader's window moves on below
  std::optional<Directory> found;
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (!LooksLikeEnd(tail, at)) continue;
    auto d = DirectoryOf(r, std::string_view(tail).substr(at, kEndSize), tail_start + at);
    if (!d) return Fail(d.error());
    // A stray signature is no rival unless a central directory starts where it says.
    if (d->count > 0) {
      auto magic = r.Read(d->offset, 4);
      if (!magic || Le(*magic, 0, 4) != kCentralMagic) continue;
    }
    if (found) return Fail("more than one end of central directory record: the archive reads two ways");
    found = *d;
  }
  if (!found) return Fail("not a ZIP archive: no end of central directory record");
  return *found;
}

// The ZIP64 extended information of an entry whose 32-bit fields say
// "unknown": its 64-bit values in the order the format gives.
Status ApplyZip64(std::string_view extra, std::uint32_t usize32, std::uint32_t csize32,
                  std::uint32_t offset32, ZipRecord& e) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const auto id = Le(extra, at, 2), len = Le(extra, at + 2, 2);
    if (at + 4 + len > extra.size()) break;
    if (id == kZip64Field) {
      const std::string_view field = extra.substr(at + 4, len);
      std::size_t pos = 0;
      for (std::uint64_t* v :
           {usize32 == kUnknown32 ? &e.size : nullptr, csize32 == kUnknown32 ? &e.compressed_size : nullptr,
            offset32 == kUnknown32 ? &e.start : nullptr}) {
        if (v == nullptr) continue;
        if (pos + 8 > field.size()) return Fail("damaged ZIP64 field");
        *v = Le(field, pos, 8);
        pos += 8;
      }
      return {};
    }
    at += 4 + len;
  }
  return {};
}

Result<ZipRecord> ReadEntry(Reader& r, std::uint64_t at, std::uint64_t& length) {
  auto fixed = r.Read(at, kCentralSize);
  if (!fixed) return Fail(fixed.error());
  const std::string_view h = *fixed;
  if (Le(h, 0, 4) != kCentralMagic) return Fail("no central directory entry where one belongs");
  const std::uint64_t name_len = Le(h, 28, 2), extra_len = Le(h, 30, 2), comment_len = Le(h, 32, 2);
  const auto csize32 = static_cast<std::uint32_t>(Le(h, 20, 4)),
             usize32 = static_cast<std::uint32_t>(Le(h, 24, 4)),
             offset32 = static_cast<std::uint32_t>(Le(h, 42, 4));
  ZipRecord e{.compressed_size = csize32, .size = usize32, .start = offset32};
  auto variable = r.Read(at + kCentralSize, name_len + extra_len);
  if (!variable) return Fail(variable.error());
  e.name.assign(variable->substr(0, name_len));
  if (auto st = ApplyZip64(variable->substr(name_len), usize32, csize32, offset32, e); !st)
    return Fail(st.error());
  length = kCentralSize + name_len + extra_len + comment_len;
  return e;
}

// Where the entry's data end: past its local header, name, extra field and
// compressed data.
Status FindEnd(Reader& r, ZipRecord& e) {
  auto local = r.Read(e.start, kLocalSize);
  if (!local || Le(*local, 0, 4) != kLocalMagic) return Fail("entry " + Quote(e.name) + ": no local header");
  const std::uint64_t header = kLocalSize + Le(*local, 26, 2) + Le(*local, 28, 2);
  e.end = e.start + header;
  if (e.compressed_size > ~std::uint64_t{0} - e.end)
    return Fail("entry " + Quote(e.name) + ": damaged sizes");
  e.end += e.compressed_size;
  return {};
}

}  // namespace

Result<ZipLayout> ReadZipLayout(ByteSource& source) {
  Reader r(source);
  auto d = FindDirectory(r, source.size());
  if (!d) return Fail(d.error());
  if (d->offset > source.size() || d->size > source.size() - d->offset) {
    return Fail("the central directory lies outside the archive");
  }
  ZipLayout layout{.directory_start = d->offset, .directory_end = d->offset + d->size};
  for (std::uint64_t at = d->offset; at < layout.directory_end;) {
    std::uint64_t length = 0;
    auto e = ReadEntry(r, at, length);
    if (!e) return Wrap("central directory entry " + std::to_string(layout.entries.size()), e.error());
    layout.entries.push_back(std::move(*e));
    at += length;
    if (at > layout.directory_end) return Fail("the central directory runs past its stated size");
  }
  // Local headers in the order they lie, so that the reader's window serves many.
  std::vector<std::size_t> order(layout.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return layout.entries[a].start < layout.entries[b].start; });
  for (const std::size_t i : order) {
    ZipRecord& e = layout.entries[i];
    if (auto st = FindEnd(r, e); !st) return Fail(st.error());
    if (e.end > source.size()) return Fail("entry " + Quote(e.name) + " runs past the end of the archive");
  }
  return layout;
}

Status CheckEntriesApart(const ZipLayout& layout) {
  struct Span {
    std::uint64_t start, end;
    const ZipRecord* entry;  // null for the central directory
  };
  std::vector<Span> spans;
  spans.reserve(layout.entries.size() + 1);
  for (const auto& e : layout.entries) spans.push_back({e.start, e.end, &e});
  spans.push_back({layout.directory_start, layout.directory_end, nullptr});
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.start < b.start; });
  const Span* reach = nullptr;  // the span reaching furthest so far
  for (const Span& s : spans) {
    if (reach != nullptr && s.start < reach->end && s.end > s.start) {
      if (reach->entry == nullptr || s.entry == nullptr) {
        const ZipRecord* e = reach->entry != nullptr ? reach->entry : s.entry;
        return Fail("archive entry " + Quote(e->name) + " overlaps the central directory");
      }
      return Fail("archive entries " + Quote(reach->entry->name) + " and " + Quote(s.entry->name) +
                  " overlap: their data share bytes");
    }
    if (reach == nullptr || s.end > reach->end) reach = &s;
  }
  return {};
}

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::uint16_t kStored = 0, kDeflated = 8;

// The module's open archive or entry, closed on every way out.
struct ArchiveCloser {
  const QxDownloadModule* m;
  void operator()(void* a) const { m->zip_close(a); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

class Entry {
 public:
  Entry(const QxDownloadModule& m, void* handle, std::string name)
      : m_(m), handle_(handle), name_(std::move(name)) {}
  ~Entry() {
    if (handle_ != nullptr) (void)Close();
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  std::string SizeMismatch(const std::string& found, std::uint64_t declared) const {
    return "read " + name_ + ": the entry holds " + found + " the " + std::to_string(declared) +
           " bytes its header declares";
  }

  Status Close() {
    QxError error{};
    void* h = handle_;
    handle_ = nullptr;
    if (m_.zip_entry_close(h, &error) != kQxOk) return Fail("close " + name_ + ": " + error.text);
    return {};
  }

  // Copies the data, which must come to exactly the declared size: more
  // stops the copy at once, less fails it at the end, as a CRC error does.
  Status CopyTo(const Context& ctx, AtomicFile& file, std::vector<char>& buffer, std::uint64_t declared) {
    std::uint64_t copied = 0;
    for (;;) {
      if (auto e = ctx.Err()) return Fail(std::move(*e));
      QxError error{};
      const std::int64_t n = m_.zip_entry_read(handle_, buffer.data(), buffer.size(), &error);
      if (n < 0) return Fail("read " + name_ + ": " + error.text);
      if (n == 0) break;
      copied += static_cast<std::uint64_t>(n);
      if (copied > declared) return Fail(SizeMismatch("more than", declared));
      if (auto st = file.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !st) return st;
    }
    if (copied != declared) return Fail(SizeMismatch(std::to_string(copied) + " bytes, not", declared));
    return {};
  }

 private:
  const QxDownloadModule& m_;
  void* handle_;
  std::string name_;
};

// Extracts entry `index` to out_dir/<name>.
Status ExtractOne(const QxDownloadModule& m, const Context& ctx, void* archive, std::uint64_t index,
                  const QxZipEntry& info, const std::string& path, std::vector<char>& buffer) {
  if (info.method != kStored && info.method != kDeflated) {
    return Fail("open " + std::string(info.name) + ": unsupported compression method " +
                std::to_string(info.method));
  }
  QxError error{};
  void* handle = m.zip_entry_open(archive, index, &error);
  if (handle == nullptr) return Fail("open " + std::string(info.name) + ": " + error.text);
  Entry entry(m, handle, info.name);
  auto file = AtomicFile::Create(path);
  if (!file) return Fail(file.error());
  if (auto st = entry.CopyTo(ctx, *file, buffer, info.size); !st) return st;
  if (auto st = entry.Close(); !st) return st;
  return file->Commit(/*sync_folder=*/false);
}

// The archive read directly from its file.
class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  Status ReadAt(std::uint64_t offset, std::span<char> out) override {
    while (!out.empty()) {
      const ssize_t n = pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(ErrnoText(errno));
      if (n == 0) return Fail("the archive ends early");
      out = out.subspan(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    }
    return {};
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// Refuses, before anything is written, an archive whose entries share bytes.
// The layout is read on its own and must match the ZIP reader's entries one
// for one, so that what is checked is what gets unpacked.
Status CheckLayout(const QxDownloadModule& m, void* archive, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) close(fd);
    return Fail("open zip " + path + ": " + ErrnoText(err));
  }
  FileSource source(fd, static_cast<std::uint64_t>(st.st_size));
  auto layout = ReadZipLayout(source);
  close(fd);
  if (!layout) return Wrap("read zip " + path, layout.error());
  const auto count = static_cast<std::uint64_t>(m.zip_count(archive));
  bool same = count == layout->entries.size();
  for (std::uint64_t i = 0; same && i < count; ++i) {
    QxZipEntry info{};
    QxError error{};
    if (m.zip_stat(archive, i, &info, &error) != kQxOk) return Fail(error.text);
    const ZipRecord& r = layout->entries[i];
    same = r.name == info.name && r.size == info.size && r.compressed_size == info.compressed_size;
  }
  if (!same) return Fail("read zip " + path + ": the central directory reads two ways");
  if (auto apart = CheckEntriesApart(*layout); !apart) return Wrap("read zip " + path, apart.error());
  return {};
}

}  // namespace

ExtractResult ExtractDbFiles(const QxDownloadModule& m, const Context& ctx, const std::string& archive_path,
                             const std::string& out_dir) {
  QxError error{};
  Archive archive(m.zip_open(archive_path.c_str(), &error), ArchiveCloser{&m});
  if (!archive) return {0, Fail(error.text)};
  if (auto st = CheckLayout(m, archive.get(), archive_path); !st) return {0, Fail(st.error())};
  std::vector<char> buffer(kBufferSize);
  ExtractResult result;
  const std::int64_t n = m.zip_count(archive.get());
  for (std::int64_t i = 0; i < n; ++i) {
    QxZipEntry info{};
    if (m.zip_stat(archive.get(), static_cast<std::uint64_t>(i), &info, &error) != kQxOk) {
      result.status = Fail(error.text);
      return result;
    }
    if (IsDirectoryEntry(info.name, info.host_system, info.external_attributes)) continue;
    const auto name = DatabaseFileName(info.name);
    if (!name) continue;
    result.status =
        ExtractOne(m, ctx, archive.get(), static_cast<std::uint64_t>(i), info, out_dir + "/" + *name, buffer);
    if (!result.status) return result;
    ++result.count;
  }
  // Each file reached the disk before its rename; one flush of the folder
  // makes all the renames durable.
  if (result.count > 0) result.status = SyncDirectory(out_dir);
  return result;
}

}  // namespace quillix::download
