/*
 * Create makes the temporary file in the final directory because rename cannot cross file systems;
 * Write then fills it, and Commit closes it and gives it the final name. fd_, temp_path_ and slot_
 * together record what is still to be cleaned up: each step that hands something over resets its
 * field, and the destructor clears whatever a failed or abandoned write left behind.
 */
#include "download/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/strconv.h"
#include "download/part_files.h"

namespace quillix::download {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// A mask of 022 gives 0644. The mask belongs to the whole process, so it is put back at once.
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
  // A signal between creating the file and remembering it would leave it.
  sigset_t stop, old;
  sigemptyset(&stop);
  for (const int sig : kPartFileSignals) sigaddset(&stop, sig);
  pthread_sigmask(SIG_BLOCK, &stop, &old);
  const int fd = mkostemps(temp.data(), 5, O_CLOEXEC);
  // Saved here because the calls below may change errno before it is reported.
  const int err = errno;
  const int slot = fd < 0 ? -1 : RememberPartFile(temp);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) return Fail(SystemError("open", final_path, err));
  AtomicFile file(std::move(final_path), std::move(temp), fd, slot);
  // mkostemps creates the file with mode 0600, so the usual mode is set afterwards. If that fails,
  // the destructor of `file` removes the temporary file.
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
  // With these reset, the destructor of `other` neither closes the descriptor nor unlinks the file
  // that now belong to this object.
  other.fd_ = -1;
  other.slot_ = -1;
  other.temp_path_.clear();
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Unlinked before the slot is given up, so that a signal in between still finds the name
  // remembered.
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
  ForgetPartFile(std::exchange(slot_, -1));
}

Status AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("write", final_path_, errno));
    // write may take fewer bytes than it was given; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status AtomicFile::Sync() {
  if (fsync(fd_) != 0) return Fail(SystemError("fsync", final_path_, errno));
  return {};
}

Status AtomicFile::Commit() {
  const int fd = fd_;
  // Cleared before close, so that Discard does not close the same number again if close fails.
  // temp_path_ stays set until the rename succeeds, so a failure here still gets the temporary
  // file removed.
  fd_ = -1;
  if (close(fd) != 0) return Fail(SystemError("close", final_path_, errno));
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    return Fail(SystemError("rename", final_path_, errno));
  }
  temp_path_.clear();
  ForgetPartFile(std::exchange(slot_, -1));
  return {};
}

}  // namespace quillix::download
