// A quillix process for tests (`serve`, a long `download`): started in the
// background, signalled and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillix::testing {

class QuillixProcess {
 public:
  // Runs build/quillix with `args` in `cwd`; output goes to the files
  // quillix.out and quillix.err in `cwd`.
  QuillixProcess(const std::vector<std::string>& args, const std::string& cwd);
  ~QuillixProcess();  // kills the process if it still runs
  QuillixProcess(const QuillixProcess&) = delete;
  QuillixProcess& operator=(const QuillixProcess&) = delete;

  // Polls GET /healthz until it answers 200.
  bool WaitHealthy(int port, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Polls until the process has handlers of its own for every stop signal
  // (base/stop.h), as its /proc status shows.
  bool WaitCatchingStopSignals(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits for the process to end by itself; its exit status, or -1.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Sends `sig` to the process.
  void Signal(int sig) const;
  std::string Stdout() const;
  std::string Stderr() const;
  pid_t pid() const { return pid_; }

 private:
  std::string cwd_;
  pid_t pid_ = -1;
};

}  // namespace quillix::testing
