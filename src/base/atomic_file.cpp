#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "base/file_io.h"
#include "base/part_files.h"
#include "base/path.h"

namespace quillix {

namespace {

constexpr std::string_view kPartPrefix = ".quillix-";
constexpr std::string_view kPartSuffix = ".part";
// A part file is locked right after it is made; one younger than this and
// empty may be between the two.
constexpr std::time_t kLockGraceSeconds = 5;

mode_t NewFileMode() {
  const mode_t mask = umask(0);  // reading the mask means setting it
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void RemoveStalePartFiles(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kPartPrefix) || !name.ends_with(kPartSuffix)) continue;
    const int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // A lock taken means no writer holds the file any more.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        (st.st_size > 0 || now - st.st_mtime > kLockGraceSeconds))
      unlinkat(dirfd(d), e->d_name, 0);
    close(fd);
  }
  closedir(d);
}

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
  std::string temp =
      DirectoryOf(final_path) + "/" + std::string(kPartPrefix) + "XXXXXX" + std::string(kPartSuffix);
  int fd, err, slot;
  {
    const PartFileSignalsBlocked blocked;
    fd = mkostemps(temp.data(), 5, O_CLOEXEC);
    err = errno;
    slot = fd < 0 ? -1 : RememberPartFile(temp);
  }
  if (fd < 0) return Fail(SystemError("open", final_path, err));
  AtomicFile file(std::move(final_path), std::move(temp), fd, slot);
  // A file system without locks leaves the file unlocked; RemoveStalePartFiles
  // cannot lock it either there, and so never takes it for a stale one.
  (void)flock(fd, LOCK_EX | LOCK_NB);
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

Status AtomicFile::Commit(bool sync_folder, bool replace) {
  // The data reach the disk before the name does: after a power loss the
  // name never points at an empty or partial file.
  if (fsync(fd_) != 0) return Fail(SystemError("sync", final_path_, errno));
  // The file stays open, and so locked, until it has its name: no other
  // writer takes it for a part file left behind.
  if (replace) {
    if (rename(temp_path_.c_str(), final_path_.c_str()) != 0)
      return Fail(SystemError("rename", final_path_, errno));
  } else if (renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, final_path_.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    // File systems without the flag: a new link fails just as well when the
    // name exists.
    if (err == EINVAL || err == ENOSYS) {
      err = link(temp_path_.c_str(), final_path_.c_str()) == 0 ? 0 : errno;
      if (err == 0) unlink(temp_path_.c_str());
    }
    if (err == EEXIST) return Fail(final_path_ + " exists: another process wrote it meanwhile");
    if (err != 0) return Fail(SystemError("rename", final_path_, err));
  }
  temp_path_.clear();
  ForgetPartFile(std::exchange(slot_, -1));
  if (close(std::exchange(fd_, -1)) != 0) return Fail(SystemError("close", final_path_, errno));
  return sync_folder ? SyncDirectory(DirectoryOf(final_path_)) : Status{};
}

}  // namespace quillix
