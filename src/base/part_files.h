// Files written under a temporary name that must not outlive the process
// that writes them: an interrupt, termination, hang-up or quit signal that
// ends the process, or the stop backstop of base/stop.h, removes them
// first, so that a download or an import cut short leaves nothing behind.
#pragma once

#include <signal.h>

#include <string>

namespace quillix {

// Remembers `path` until ForgetPartFile; returns its slot, or -1 when every
// slot is taken (the file is then not removed on a signal). The first call
// installs handlers for those of SIGINT, SIGTERM, SIGHUP and SIGQUIT whose
// action is the default; an ignored signal stays ignored, and one that is
// handled (SIGINT, SIGTERM and SIGHUP by the stop signals) stays with its handler.
// These handlers remove the remembered files, then end the process by the
// same signal, as the default action would.
int RememberPartFile(const std::string& path);

// Stops remembering the file of `slot` (nothing happens for -1).
void ForgetPartFile(int slot);

// Removes every remembered file. Async-signal-safe: the handlers and the
// stop backstop call it just before the process ends.
void RemovePartFiles();

// Blocks the signals that remove part files on the calling thread while it
// lives: a signal between creating a file and remembering it would leave it.
class PartFileSignalsBlocked {
 public:
  PartFileSignalsBlocked();
  ~PartFileSignalsBlocked();
  PartFileSignalsBlocked(const PartFileSignalsBlocked&) = delete;
  PartFileSignalsBlocked& operator=(const PartFileSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace quillix
