#include "support/lock_holder.h"

#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillix::testing {

LockHolder::LockHolder(const std::string& path, std::chrono::milliseconds hold) {
  int ready[2], release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);
    sqlite3* db = nullptr;
    // A reader's short transaction (a server reading its headwords at
    // start, say) ends before the lock is given up on.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
      _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pollfd p{release[0], POLLIN, 0};
    poll(&p, 1, static_cast<int>(hold.count()));  // a byte or the end of the pipe releases
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_fd_ = release[1];
  char c;
  locked_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
  close(ready[0]);
}

void LockHolder::Release() {
  if (release_fd_ >= 0) close(release_fd_);
  release_fd_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

LockHolder::~LockHolder() { Release(); }

}  // namespace quillix::testing
