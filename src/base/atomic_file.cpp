#include "base/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/file_io.h"
#include "base/part_files.h"
#include "base/path.h"

namespace quillix {

namespace {

mode_t NewFileMode() {
  const mode_t mask = umask(0);  // reading the mask means setting it
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Status SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open", dir, errno));
  const int rc = fsync(fd);
  const int err = errno;
  close(fd);
  if (rc != 0 && err != EINVAL) return Fail(SystemError("sync", dir, err));
  return {};
}

Result<AtomicFile> AtomicFile::Create(std::string final_path) {
  std::string temp = DirectoryOf(final_path) + "/.quillix-XXXXXX.part";
  int fd, err, slot;
  {
    const PartFileSignalsBlocked blocked;
    fd = mkostemps(temp.data(), 5, O_CLOEXEC);
    err = errno;
    slot = fd < 0 ? -1 : RememberPartFile(temp);
  }
  if (fd < 0) return Fail(SystemError("open", final_path, err));
  AtomicFile file(std::move(final_path), std::move(temp), fd, slot);
  if (fchmod(fd, NewFileMode()) != 0) return Fail(SystemError("chmod", file.temp_path_, errno));
  return file;
}

AtomicFile::AtomicFile(std::string final_path, std::string temp_path, int fd, int slot)
    : final_path_(std::move(final_path)), temp_path_(std::move(temp_path)), fd_(fd), slot_(slot) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : final_path_(std::move(other.final_path_)),
      temp_path_(std::move(other.temp_path_)),
      fd_(other.fd_),
      slot_(other.slot_) {
  other.fd_ = -1;
  other.slot_ = -1;
  other.temp_path_.clear();
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
  ForgetPartFile(std::exchange(slot_, -1));
}

Status AtomicFile::Write(std::string_view bytes) { return WriteAll(fd_, bytes, final_path_); }

Status AtomicFile::Commit(bool sync_folder) {
  // The data reach the disk before the name does: after a power loss the
  // name never points at an empty or partial file.
  const int fd = fd_;
  fd_ = -1;
  if (fsync(fd) != 0) {
    const int err = errno;
    close(fd);
    return Fail(SystemError("sync", final_path_, err));
  }
  if (close(fd) != 0) return Fail(SystemError("close", final_path_, errno));
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    return Fail(SystemError("rename", final_path_, errno));
  }
  temp_path_.clear();
  ForgetPartFile(std::exchange(slot_, -1));
  return sync_folder ? SyncDirectory(DirectoryOf(final_path_)) : Status{};
}

}  // namespace quillix
