/*
 * Runs release_server.py as a child process and learns its port from the first line it prints. The
 * constructor blocks until that line or the end of the pipe arrives, so base() is complete when it
 * returns. Set-up errors are recorded as test failures, not thrown. Kill clears pid_, which leaves
 * the destructor nothing to stop.
 */
#include "support/release_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace quillix::testing {

ReleaseServer::ReleaseServer() : ReleaseServer("", "") {}

ReleaseServer::ReleaseServer(const std::string& cert, const std::string& key) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string python = "python3",
              script = std::string(QUILLIX_SOURCE_DIR) + "/tests/support/release_server.py",
              root = root_.path(), cert_arg = cert, key_arg = key;
  std::vector<char*> argv = {python.data(), script.data(), root.data()};
  if (!cert.empty()) argv.insert(argv.end(), {cert_arg.data(), key_arg.data()});
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0)
    ADD_FAILURE() << "spawn python3";
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed before the read loop: while it is open, a
  // child that dies without printing would never bring the end of the pipe, and read would block.
  close(fds[1]);
  std::string port;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') port.push_back(c);
  close(fds[0]);
  if (port.empty()) ADD_FAILURE() << "release server did not start";
  base_ = (cert.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + port;
}

ReleaseServer::~ReleaseServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

void ReleaseServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ReleaseServer::RequestLog() const {
  std::ifstream in(root_.file("requests.log"));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace quillix::testing
