/*
 * Starts the program in a forked child with its output in two files, and lets a test poll, signal
 * and reap it. The methods share pid_: Wait sets it to -1 once the child is reaped, so that Signal
 * and the destructor cannot hit a process id that the system has since reused. The output readers
 * return what the files hold at that moment, so a test that needs all of the output calls Wait
 * first.
 */
#include "support/quillix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "base/stop.h"
#include "support/http_client.h"
#include "support/process.h"

namespace quillix::testing {

QuillixProcess::QuillixProcess(const std::vector<std::string>& args, const std::string& cwd) : cwd_(cwd) {
  std::vector<std::string> argv{QUILLIX_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers lead into the strings of argv, which must stay unchanged until execv.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const std::string out = cwd + "/quillix.out", err = cwd + "/quillix.err";
  pid_ = fork();
  if (pid_ == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 126 means that the set-up failed, 127 below that execv did; _exit keeps the child
    // from running the test runner's exit handlers.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0)
      _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // Signals the test runner ignores (a background job's SIGINT) are not the program's to ignore.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
    unsetenv("QUILLIX_DB_PATH");
    unsetenv("QUILLIX_CONFIG");
    execv(cargv[0], cargv.data());
    _exit(127);
  }
}

QuillixProcess::~QuillixProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool QuillixProcess::WaitHealthy(int port, std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (Fetch(port, "/healthz").status == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool QuillixProcess::WaitCatchingStopSignals(std::chrono::milliseconds timeout) const {
  std::uint64_t both = 0;
  // The kernel's mask holds signal n in bit n - 1, so signal 15 is 0x4000.
  for (const int sig : kStopSignals) both |= std::uint64_t{1} << (sig - 1);
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) & both) == both)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int QuillixProcess::Wait(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. A child ended by SIGKILL gives 128 + 9
    // = 137.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void QuillixProcess::Signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

std::string QuillixProcess::Stdout() const { return ReadFileText(cwd_ + "/quillix.out"); }
std::string QuillixProcess::Stderr() const { return ReadFileText(cwd_ + "/quillix.err"); }

}  // namespace quillix::testing
