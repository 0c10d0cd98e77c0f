/*
 * Unpacks the database entries of a ZIP archive through the download module's function table. The
 * archive is opened, its layout is parsed a second time and compared with the module's view, and
 * after that the entries are walked in index order, each wanted one streamed through a shared
 * buffer into an atomic file. The first failure ends the walk and is returned with the count
 * reached so far.
 */
#include "download/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <span>
#include <vector>

#include "base/strconv.h"
#include "download/atomic_file.h"
#include "download/file_names.h"
#include "download/zip_layout.h"

namespace quillix::download {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::uint16_t kStored = 0, kDeflated = 8;

// The module's open archive or entry, closed on every way out.
struct ArchiveCloser {
  // Borrowed: the module table has to outlive the archive handle, since the deleter calls through
  // it.
  const QxDownloadModule* m;
  void operator()(void* a) const { m->zip_close(a); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

class Entry {
 public:
  Entry(const QxDownloadModule& m, void* handle, std::string name)
      : m_(m), handle_(handle), name_(std::move(name)) {}
  // Closes here when ExtractOne leaves early. Another error is already on its way out then, so the
  // result of this close is dropped.
  ~Entry() {
    if (handle_ != nullptr) (void)Close();
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  std::string SizeMismatch(const std::string& found, std::uint64_t declared) const {
    return "read " + name_ + ": the entry holds " + found + " the " + std::to_string(declared) +
           " bytes its header declares";
  }

  // The handle is cleared before the module call, so the destructor does not close it again, even
  // when this close fails.
  Status Close() {
    QxError error{};
    void* h = handle_;
    handle_ = nullptr;
    if (m_.zip_entry_close(h, &error) != kQxOk) return Fail("close " + name_ + ": " + error.text);
    return {};
  }

  // Copies the data, which must come to exactly the declared size: more
  // stops the copy at once, less fails it at the end, as a CRC error does.
  Status CopyTo(AtomicFile& file, std::vector<char>& buffer, std::uint64_t declared) {
    std::uint64_t copied = 0;
    for (;;) {
      QxError error{};
      const std::int64_t n = m_.zip_entry_read(handle_, buffer.data(), buffer.size(), &error);
      if (n < 0) return Fail("read " + name_ + ": " + error.text);
      // Reading goes on until the module reports the end, not just until the declared size is
      // reached; that is how surplus data is noticed and how the check at the end of the stream
      // gets to run.
      if (n == 0) break;
      copied += static_cast<std::uint64_t>(n);
      // Tested before the write: with 100 bytes declared and reads of 60 and 50, copied becomes
      // 110 and the second block never reaches the file.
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
Status ExtractOne(const QxDownloadModule& m, void* archive, std::uint64_t index, const QxZipEntry& info,
                  const std::string& path, std::vector<char>& buffer) {
  // The test comes before the open, so an entry with another method gets this message whatever the
  // module itself could decode.
  if (info.method != kStored && info.method != kDeflated) {
    return Fail("open " + std::string(info.name) + ": unsupported compression method " +
                std::to_string(info.method));
  }
  QxError error{};
  void* handle = m.zip_entry_open(archive, index, &error);
  if (handle == nullptr) return Fail("open " + std::string(info.name) + ": " + error.text);
  // From here the entry owns the handle, so a failure to create the file below still closes it.
  Entry entry(m, handle, info.name);
  auto file = AtomicFile::Create(path);
  if (!file) return Fail(file.error());
  if (auto st = entry.CopyTo(*file, buffer, info.size); !st) return st;
  // The close has to succeed before Commit gives the file its final name. The folder is not
  // flushed here, because ExtractDbFiles does that once for the whole run.
  if (auto st = entry.Close(); !st) return st;
  return file->Commit(/*sync_folder=*/false);
}

// The archive read directly from its file.
class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  Status ReadAt(std::uint64_t offset, std::span<char> out) override {
    // pread may deliver less than asked, so span and offset move on together: 30 bytes of 50 leave
    // 20 to read at offset + 30. A call interrupted by a signal is repeated unchanged.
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
  // Borrowed: CheckLayout opens the descriptor and closes it after the layout is read.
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
    // Saved first, because close may overwrite errno.
    const int err = errno;
    if (fd >= 0) close(fd);
    return Fail("open zip " + path + ": " + ErrnoText(err));
  }
  FileSource source(fd, static_cast<std::uint64_t>(st.st_size));
  auto layout = ReadZipLayout(source);
  // Closed before the result is examined, so success and failure both release the descriptor.
  close(fd);
  if (!layout) return Wrap("read zip " + path, layout.error());
  // A negative count becomes a huge unsigned number here and so fails the comparison with the
  // layout.
  const auto count = static_cast<std::uint64_t>(m.zip_count(archive));
  bool same = count == layout->entries.size();
  // Starting from equal counts keeps entries[i] in range; when the counts differ, same is false
  // and the loop body never runs.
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

ExtractResult ExtractDbFiles(const QxDownloadModule& m, const std::string& archive_path,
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
    // Folders inside the archive are dropped from the target, so "a/x.db" and "b/x.db" both map to
    // out_dir + "/x.db".
    result.status =
        ExtractOne(m, archive.get(), static_cast<std::uint64_t>(i), info, out_dir + "/" + *name, buffer);
    if (!result.status) return result;
    ++result.count;
  }
  // Each file reached the disk before its rename; one flush of the folder
  // makes all the renames durable.
  if (result.count > 0) result.status = SyncDirectory(out_dir);
  return result;
}

}  // namespace quillix::download
