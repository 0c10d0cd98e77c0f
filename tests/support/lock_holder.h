// A second process that holds an exclusive lock on a SQLite database, as a
// writer in the middle of a transaction does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace quillix::testing {

class LockHolder {
 public:
  // Takes the lock (BEGIN EXCLUSIVE, waiting up to 10 s for readers to
  // finish) before returning and keeps it until `hold` has passed or
  // Release is called.
  LockHolder(const std::string& path, std::chrono::milliseconds hold);
  ~LockHolder();  // releases and waits for the process
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool locked() const { return locked_; }
  void Release();

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

}  // namespace quillix::testing
