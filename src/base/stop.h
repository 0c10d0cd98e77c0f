// Stopping a command on an interrupt (SIGINT) or a termination signal
// (SIGTERM). The first signal cancels the command's context: a statement
// in progress is interrupted, a transfer or an import stops at its next
// check, and the command returns the cancellation error, which the process
// prints as its one error line. A command that has not returned within
// kStopGrace of the signal (one blocked where no cancellation reaches), or
// a second signal, ends the process there, with that same line on standard
// error and exit status 1; the part files (base/part_files.h) are removed
// first.
#pragma once

#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "base/context.h"
#include "base/error.h"

namespace quillix {

// How long a command has to wind down after a stop signal.
inline constexpr std::chrono::milliseconds kStopGrace{500};

class StopSignals {
 public:
  // Routes SIGINT and SIGTERM to cancel `ctx`, which must outlive the
  // returned object. One at a time per process.
  static Result<std::unique_ptr<StopSignals>> Install(const Context& ctx);
  // Restores the earlier actions of both signals; the command has returned.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable from the first signal on (never read, so it stays readable):
  // for a server's loop that waits on descriptors.
  int fd() const { return stop_[0]; }

 private:
  explicit StopSignals(const Context& ctx) : ctx_(ctx) {}
  void Watch();

  Context ctx_;
  int stop_[2] = {-1, -1};  // written by the handler
  int done_[2] = {-1, -1};  // written when the command has returned
  struct sigaction old_int_ {
  }, old_term_{};
  bool installed_ = false;
  std::thread watcher_;
};

}  // namespace quillix
