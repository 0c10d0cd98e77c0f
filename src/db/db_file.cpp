#include "db/db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quillix::db {

namespace {

constexpr std::size_t kHeaderSize = 100;
constexpr std::string_view kMagic{"SQLite format 3\0", 16};
constexpr std::size_t kWalHeaderSize = 32;
constexpr std::size_t kWalFrameHeaderSize = 24;

// Fails for an existing path that is not a regular file; a missing one is fine.
Status RequireRegularIfPresent(const std::string& path, std::string_view what) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  std::string text(what);
  text.append(S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
  return Fail(std::move(text));
}

// The first bytes of the file, or fewer when it is shorter or unreadable.
std::string ReadHeader(const std::string& path) {
  std::array<char, kHeaderSize> buf{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  ssize_t n;
  do n = ::pread(fd, buf.data(), buf.size(), 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

std::size_t PageSize(std::string_view header) {
  const auto hi = static_cast<unsigned char>(header[16]);
  const auto lo = static_cast<unsigned char>(header[17]);
  const std::size_t size = (std::size_t{hi} << 8) | lo;
  return size == 1 ? 65536 : size;
}

// A log shorter than its header and one whole frame holds no frame.
bool WalHoldsNoFrame(const std::string& wal_path, std::size_t page_size) {
  struct stat st;
  if (::stat(wal_path.c_str(), &st) != 0) return errno == ENOENT;
  return static_cast<std::uint64_t>(st.st_size) < kWalHeaderSize + kWalFrameHeaderSize + page_size;
}

}  // namespace

Result<DatabaseFile> InspectDatabaseFile(const std::string& path) {
  if (Status st = RequireRegularIfPresent(path, ""); !st) return Fail(std::move(st.error()));
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    if (Status st = RequireRegularIfPresent(path + suffix, std::string(path + suffix) + ": "); !st)
      return Fail(std::move(st.error()));
  }
  const std::string header = ReadHeader(path);
  // Bytes 18 and 19 (read and write format versions) are 2 in WAL mode.
  const bool wal =
      header.size() == kHeaderSize && header.starts_with(kMagic) && header[18] == 2 && header[19] == 2;
  return DatabaseFile{.immutable = wal && WalHoldsNoFrame(path + "-wal", PageSize(header))};
}

namespace {

FileStamp::Part StampPart(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return {.present = true,
          .dev = st.st_dev,
          .ino = st.st_ino,
          .size = st.st_size,
          .mtime_ns = ns(st.st_mtim),
          .ctime_ns = ns(st.st_ctim)};
}

}  // namespace

std::chrono::system_clock::time_point FileStamp::settled_at() const {
  const std::int64_t newest = std::max(db.mtime_ns, wal.mtime_ns);
  return std::chrono::system_clock::time_point(
             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                 std::chrono::nanoseconds(newest))) +
         kFileTimeTick;
}

FileStamp StampDatabaseFile(const std::string& path) {
  FileStamp stamp{.db = StampPart(path), .wal = StampPart(path + "-wal")};
  // SQLite run as root hands the log to the database's owner whenever it
  // opens it, which changes the log's ctime, not its bytes.
  stamp.wal.ctime_ns = 0;
  return stamp;
}

std::string ImmutableUri(std::string_view path) {
  // "file:" followed by "//" starts an authority: give an absolute path an
  // empty one.
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    switch (c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3f";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += c;
    }
  }
  uri += "?immutable=1";
  return uri;
}

}  // namespace quillix::db
