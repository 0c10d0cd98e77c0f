#include "base/part_files.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace quillix {

namespace {

constexpr int kPartFileSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A download or an import writes one file at a time; a few slots leave room
// to spare.
constexpr int kSlots = 4;

struct Slot {
  char path[PATH_MAX];
  std::atomic<bool> used{false};  // set after `path` is written, cleared before it is reused
};
Slot slots[kSlots];
std::mutex claim_mu;  // taking and installing; the handler takes no lock

static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int sig) {
  RemovePartFiles();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the signal is blocked while it runs
}

void InstallHandlers() {
  for (const int sig : kPartFileSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction on {};
    on.sa_handler = &OnSignal;
    sigemptyset(&on.sa_mask);
    for (const int other : kPartFileSignals) sigaddset(&on.sa_mask, other);
    sigaction(sig, &on, nullptr);
  }
}

}  // namespace

int RememberPartFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  std::lock_guard lock(claim_mu);
  static const bool installed = (InstallHandlers(), true);
  (void)installed;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots[i];
    if (s.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetPartFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  std::lock_guard lock(claim_mu);
  slots[slot].used.store(false, std::memory_order_release);
}

void RemovePartFiles() {
  const int saved = errno;
  for (Slot& s : slots)
    if (s.used.load(std::memory_order_acquire)) unlink(s.path);
  errno = saved;
}

PartFileSignalsBlocked::PartFileSignalsBlocked() {
  sigset_t block;
  sigemptyset(&block);
  for (const int sig : kPartFileSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &old_);
}

PartFileSignalsBlocked::~PartFileSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace quillix
