/*
 * Starts the program as a child with pipes on its standard input and output, and lets a test talk
 * to it line by line. Bytes read beyond a line feed wait in pending_ for the next ReadLine.
 * Running and WaitExit both reap a child that has ended and set pid_ to -1, so later signals and
 * the destructor leave that id alone; a status collected by Running is no longer there for
 * WaitExit.
 */
#include "e2e/mcp_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/process.h"

namespace quillix::e2e {

McpProcess::McpProcess(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{QUILLIX_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers refer into argv, which must not change from here until execv.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const std::string err = cwd + "/mcp.err";
  err_path_ = err;
  int to_child[2], from_child[2];
  // Close-on-exec drops the original pipe ends in the child, while the copies made by dup2 stay
  // open. A write end left open there would keep the child from seeing the end of its input after
  // CloseInput.
  if (pipe2(to_child, O_CLOEXEC) != 0) return;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return;
  }
  signal(SIGPIPE, SIG_IGN);  // a child that died makes Send fail, not the test
  pid_ = fork();
  if (pid_ == 0) {
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err_fd < 0 || dup2(to_child[0], 0) < 0 || dup2(from_child[1], 1) < 0 || dup2(err_fd, 2) < 0)
      _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across execv, so the default is restored for the program.
    signal(SIGPIPE, SIG_DFL);
    unsetenv("QUILLIX_DB_PATH");
    unsetenv("QUILLIX_CONFIG");
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  close(to_child[0]);
  // While the parent held this write end, read would not report the end of output.
  close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
}

McpProcess::~McpProcess() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool McpProcess::Send(const std::string& line) { return SendRaw(line + "\n"); }

bool McpProcess::SendRaw(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = in_ >= 0 ? write(in_, data.data(), data.size()) : -1;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> McpProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    // Computed anew each round, so that partial reads share one deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

bool McpProcess::CloseInput() {
  if (in_ < 0) return false;
  close(in_);
  in_ = -1;
  return true;
}

void McpProcess::Signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

std::optional<int> McpProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A child ended by SIGKILL, signal 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

std::string McpProcess::Stderr() const { return testing::ReadFileText(err_path_); }

long McpProcess::StatusKb(const std::string& field) const {
  std::istringstream status(testing::ReadFileText("/proc/" + std::to_string(pid_) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  return -1;
}

bool McpProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;
  return false;
}

}  // namespace quillix::e2e
