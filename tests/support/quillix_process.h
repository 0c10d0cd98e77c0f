// A `quillix serve` process for tests: started in the background, stopped by
// its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillix::e2e {

class ServeProcess {
 public:
  // Runs build/quillix with `args` in `cwd`; output goes to files in `cwd`.
  ServeProcess(const std::vector<std::string>& args, const std::string& cwd);
  ~ServeProcess();  // kills the process if it still runs
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Polls GET /healthz until it answers 200.
  bool WaitHealthy(int port, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits for the process to end by itself; its exit status, or -1.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::string Stdout() const;
  std::string Stderr() const;
  pid_t pid() const { return pid_; }

 private:
  std::string cwd_;
  pid_t pid_ = -1;
};

}  // namespace quillix::e2e
