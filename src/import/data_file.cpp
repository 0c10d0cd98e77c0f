/*
 * Gives access by offset to the bytes of a dictionary's data, plain or gzip. Open settles where
 * the bytes live: in the plain file itself, in a string, or in a temporary file with the unpacked
 * copy. A descriptor below zero means that memory_ holds everything, and Read branches on that
 * first. Reads through a descriptor may replace the window, so calls to Read on one object must
 * not overlap.
 */
#include "import/data_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/file_io.h"
#include "base/strconv.h"
#include "import/input_stream.h"
#include "import/limits.h"

namespace quillix::import {

namespace {

// A file with no name in `dir`: it disappears when closed.
Result<int> AnonymousFile(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without O_TMPFILE: a named file, unlinked at once.
  std::string name = dir + "/.quillix-import-XXXXXX";
  // mkostemp writes the chosen name over the X's in place, so the unlink below sees the real path.
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("create a temporary file in", dir, errno));
  unlink(name.c_str());
  return fd;
}

}  // namespace

Result<DataFile> DataFile::Open(const std::string& path, const std::string& scratch_dir,
                                ProgressBar* progress) {
  auto in = InputStream::Open(path);
  if (!in) return Fail(std::move(in.error()));
  if (!in->gzip()) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(SystemError("open", path, errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      // close may overwrite errno, so the cause is kept first.
      const int err = errno;
      close(fd);
      return Fail(SystemError("stat", path, err));
    }
    return DataFile(path, fd, static_cast<std::uint64_t>(st.st_size));
  }
  // Read again from the start, counting the compressed bytes as progress;
  // into memory, and on into a file once it is too large for that.
  in = InputStream::Open(path, progress);
  if (!in) return Fail(std::move(in.error()));
  DataFile file(path, -1, 0);
  std::string chunk;
  for (;;) {
    chunk.clear();
    auto n = in->Read(std::size_t{1} << 20, chunk);
    if (!n) return Fail(std::move(n.error()));
    if (*n == 0) break;
    // Counted before the chunk is stored, so the chunk that crosses a limit is refused or sent to
    // the file without growing memory_.
    file.size_ += *n;
    if (file.size_ > kMaxDataBytes)
      return Fail(path + ": unpacks to more than " + ByteText(static_cast<std::int64_t>(kMaxDataBytes)));
    if (file.fd_ < 0 && file.size_ <= kMaxDataInMemory) {
      file.memory_ += chunk;
      continue;
    }
    if (file.fd_ < 0) {
      auto fd = AnonymousFile(scratch_dir);
      if (!fd) return Fail(std::move(fd.error()));
      // From here the object owns the descriptor, and a failed return closes it through the
      // destructor.
      file.fd_ = *fd;
      if (auto st = WriteAll(file.fd_, file.memory_, "a temporary file in " + scratch_dir); !st)
        return Fail(std::move(st.error()));
      // Swapping with an empty string gives the memory back, which clear() need not do.
      std::string().swap(file.memory_);
    }
    if (auto st = WriteAll(file.fd_, chunk, "a temporary file in " + scratch_dir); !st)
      return Fail(std::move(st.error()));
  }
  return file;
}

// The source's descriptor becomes -1, so that only one of the two objects closes it.
DataFile::DataFile(DataFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      window_(std::move(other.window_)),
      window_at_(other.window_at_),
      memory_(std::move(other.memory_)) {}

DataFile::~DataFile() {
  if (fd_ >= 0) close(fd_);
}

Status DataFile::ReadAt(std::uint64_t offset, std::uint64_t length, char* out) const {
  std::uint64_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("read", path_, errno));
    // Reached when the file has become shorter than the size taken at opening; without this the
    // loop would not end.
    if (n == 0) return Fail(path_ + ": the file ends before byte " + std::to_string(offset + length));
    done += static_cast<std::uint64_t>(n);
  }
  return {};
}

Status DataFile::Read(std::uint64_t offset, std::uint64_t length, std::string& out) {
  if (fd_ < 0) {
    out.assign(memory_, offset, length);
    return {};
  }
  // After a window over bytes 0 to 65535, a read of 100 bytes at 65500 crosses its end and is
  // fetched alone, leaving the window as it is. The next read at 65600 starts a new window there.
  // Entries above 16 KiB bypass the refill.
  constexpr std::uint64_t kWindow = std::uint64_t{1} << 16;
  const std::uint64_t window_end = window_at_ + window_.size();
  if (offset >= window_at_ && offset + length <= window_end) {
    out.assign(window_, offset - window_at_, length);
    return {};
  }
  // Reading on from the window: the next window. Elsewhere: the entry alone,
  // as the index leads through the data in an order of its own.
  if (length <= kWindow / 4 && offset >= window_end && offset < window_end + kWindow) {
    window_.resize(std::min(kWindow, size_ - offset));
    window_at_ = offset;
    if (auto st = ReadAt(offset, window_.size(), window_.data()); !st) {
      // A partly filled window must not answer later reads.
      window_.clear();
      return st;
    }
    out.assign(window_, 0, length);
    return {};
  }
  out.resize(length);
  return ReadAt(offset, length, out.data());
}

}  // namespace quillix::import
