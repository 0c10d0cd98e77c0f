#include "download/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/strconv.h"

namespace quillix::download {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);  // reading the mask means setting it
  umask(mask);
  return 0666 & ~mask;
}

Error SystemError(std::string_view op, const std::string& path, int err) {
  return Error(std::string(op) + " " + path + ": " + ErrnoText(err));
}

}  // namespace

Result<AtomicFile> AtomicFile::Create(std::string final_path) {
  std::string temp = DirectoryOf(final_path) + "/.quillix-XXXXXX.part";
  const int fd = mkostemps(temp.data(), 5, O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open", final_path, errno));
  if (fchmod(fd, NewFileMode()) != 0) {
    const int err = errno;
    close(fd);
    unlink(temp.c_str());
    return Fail(SystemError("chmod", temp, err));
  }
  return AtomicFile(std::move(final_path), std::move(temp), fd);
}

AtomicFile::AtomicFile(std::string final_path, std::string temp_path, int fd)
    : final_path_(std::move(final_path)), temp_path_(std::move(temp_path)), fd_(fd) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : final_path_(std::move(other.final_path_)), temp_path_(std::move(other.temp_path_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.temp_path_.clear();
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}

Status AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("write", final_path_, errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status AtomicFile::Commit() {
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Fail(SystemError("close", final_path_, errno));
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    return Fail(SystemError("rename", final_path_, errno));
  }
  temp_path_.clear();
  return {};
}

}  // namespace quillix::download
