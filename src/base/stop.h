// Stopping a command on an interrupt (SIGINT), a termination signal
// (SIGTERM) or a hang-up (SIGHUP); one ignored when the program started
// stays ignored. The first signal cancels the command's context: a statement
// in progress is interrupted, a transfer or an import stops at its next
// check, and the command returns the cancellation error, which the process
// prints as its one error line. A command that has not returned within
// kStopGrace of the signal (one blocked where no cancellation reaches), or
// a second signal, ends the process there, with that same line on standard
// error and exit status 1; the part files (base/part_files.h) are removed
// first. No thread waits for the signals: the handler cancels the context
// and arms a timer (SIGALRM) for the grace itself.
//
// A server may take the hang-up as a reload instead (Options::
// hangup_reloads): SIGHUP then only makes reload_fd() readable, and the
// server opens its dictionaries again.
#pragma once

#include <signal.h>

#include <chrono>
#include <iterator>
#include <memory>

#include "base/context.h"
#include "base/error.h"

namespace quillix {

// How long a command has to wind down after a stop signal.
inline constexpr std::chrono::milliseconds kStopGrace{500};

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

class StopSignals {
 public:
  struct Options {
    bool hangup_reloads = false;  // SIGHUP asks for a reload, not a stop
  };
  // Routes the stop signals to cancel `ctx`, which must outlive the
  // returned object. One at a time per process.
  static Result<std::unique_ptr<StopSignals>> Install(const Context& ctx, Options options);
  static Result<std::unique_ptr<StopSignals>> Install(const Context& ctx) { return Install(ctx, Options{}); }
  // Disarms the grace timer and restores the earlier actions of the three
  // signals; the command has returned.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable from the first signal on (never read, so it stays readable):
  // for a server's loop that waits on descriptors.
  int fd() const { return stop_[0]; }
  // With hangup_reloads: one byte or more to read after each SIGHUP (the
  // reader drains it); -1 otherwise.
  int reload_fd() const { return reload_[0]; }

 private:
  StopSignals() = default;

  int stop_[2] = {-1, -1};    // written by the handler
  int reload_[2] = {-1, -1};  // the same, for SIGHUP with hangup_reloads
  struct sigaction old_stop_[std::size(kStopSignals)]{}, old_alarm_{};
  bool installed_ = false;
};

}  // namespace quillix
