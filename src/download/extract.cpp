#include "download/extract.h"

#include <memory>
#include <vector>

#include "download/atomic_file.h"
#include "download/file_names.h"

namespace quillix::download {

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

  Status Close() {
    QxError error{};
    void* h = handle_;
    handle_ = nullptr;
    if (m_.zip_entry_close(h, &error) != kQxOk) return Fail("close " + name_ + ": " + error.text);
    return {};
  }

  Status CopyTo(AtomicFile& file, std::vector<char>& buffer) {
    for (;;) {
      QxError error{};
      const std::int64_t n = m_.zip_entry_read(handle_, buffer.data(), buffer.size(), &error);
      if (n < 0) return Fail("read " + name_ + ": " + error.text);
      if (n == 0) return {};
      if (auto st = file.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n))); !st) return st;
    }
  }

 private:
  const QxDownloadModule& m_;
  void* handle_;
  std::string name_;
};

// Extracts entry `index` to out_dir/<name>.
Status ExtractOne(const QxDownloadModule& m, void* archive, std::uint64_t index, const QxZipEntry& info,
                  const std::string& path, std::vector<char>& buffer) {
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
  if (auto st = entry.CopyTo(*file, buffer); !st) return st;
  if (auto st = entry.Close(); !st) return st;
  return file->Commit();
}

}  // namespace

ExtractResult ExtractDbFiles(const QxDownloadModule& m, const std::string& archive_path,
                             const std::string& out_dir) {
  QxError error{};
  Archive archive(m.zip_open(archive_path.c_str(), &error), ArchiveCloser{&m});
  if (!archive) return {0, Fail(error.text)};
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
        ExtractOne(m, archive.get(), static_cast<std::uint64_t>(i), info, out_dir + "/" + *name, buffer);
    if (!result.status) return result;
    ++result.count;
  }
  return result;
}

}  // namespace quillix::download
