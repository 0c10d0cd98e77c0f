/*
 * Runs a child with fork and execv, lets it write to files in a temporary directory, waits for it
 * and reads the files back. With files the child can write more than a pipe holds while the parent
 * only waits. Failures in the child before the program starts show as exit status 126, a failed
 * execv as 127.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/fixture.h"

namespace quillix::testing {

namespace {

// In the child: makes descriptor 1 what `to` asks for; false on failure.
bool SetUpStdout(StdoutTo to, const std::string& capture_path) {
  switch (to) {
    case StdoutTo::kCapture: {
      const int fd = open(capture_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      return fd >= 0 && dup2(fd, 1) >= 0;
    }
    case StdoutTo::kFullDisk: {
      const int fd = open("/dev/full", O_WRONLY);
      return fd >= 0 && dup2(fd, 1) >= 0;
    }
    case StdoutTo::kClosed:
      close(1);
      return true;
    case StdoutTo::kClosedPipe:
    case StdoutTo::kClosedPipeIgnoring: {
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) return false;
      // The pipe was made in the child, so this closes its only read end. A write then raises
      // SIGPIPE, or fails with EPIPE where the signal is ignored.
      close(ends[0]);
      if (to == StdoutTo::kClosedPipeIgnoring) signal(SIGPIPE, SIG_IGN);  // kept across exec
      return true;
    }
  }
  return false;
}

// Waits for the child, killing it once the time limit (if any) has passed.
int Wait(pid_t pid, std::chrono::milliseconds time_limit) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int wstatus = 0;
  for (;;) {
    // Without a limit this call blocks and the deadline plays no part; with one it returns at once
    // and the loop polls every 5 ms.
    const pid_t got = waitpid(pid, &wstatus, time_limit.count() > 0 ? WNOHANG : 0);
    if (got == pid) break;
    if (got < 0) return -1;
    // The loop goes on after the kill, so the child is still reaped and its status becomes 128 + 9
    // = 137.
    if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::map<std::string, std::optional<std::string>>& env,
                         const RunOptions& options) {
  TempDir capture;  // outside cwd, so the child sees a clean working directory
  const std::string out_path = capture.file("stdout"), err_path = capture.file("stderr");
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!SetUpStdout(options.out, out_path)) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // Done after the fork, so the caller's own environment stays as it was.
    for (const auto& [k, v] : env) v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  ProcessResult r;
  // If fork fails, the status stays -1 and both outputs are empty, as no file was written.
  if (pid > 0) r.status = Wait(pid, options.time_limit);
  r.out = ReadFileText(out_path);
  r.err = ReadFileText(err_path);
  return r;
}

std::vector<std::string> Unprivileged(std::vector<std::string> args) {
  args.insert(args.begin(), QUILLIX_BIN);
  // Each insert goes to the front, so the order becomes setpriv, its options, the program, its
  // arguments.
  if (geteuid() == 0)
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return args;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quillix::testing
