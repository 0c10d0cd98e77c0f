// Runs a Server on pipes in a thread of its own, so that a test can write
// lines, read the answers and close the input or request a stop.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "mcp/server.h"

namespace quillix::mcp::testing {

class PipeServer {
 public:
  explicit PipeServer(const Server& server) {
    signal(SIGPIPE, SIG_IGN);  // a test that stops reading ends the server's writing, not the process
    Pipe(in_);
    Pipe(out_);
    Pipe(stop_);
    thread_ = std::thread([this, &server] {
      status_ = server.Serve(in_[0], out_[1], stop_[0]);
      returned_ = true;
    });
  }
  ~PipeServer() {
    CloseInput();
    close(out_[0]);
    out_[0] = -1;
    Join();
    for (int* p : {in_, out_, stop_})
      for (int i : {0, 1})
        if (p[i] >= 0) close(p[i]);
  }

  void Send(const std::string& line) { SendRaw(line + "\n"); }
  void SendRaw(const std::string& data) {
    ASSERT_EQ(write(in_[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }
  void CloseInput() {
    if (in_[1] >= 0) close(in_[1]);
    in_[1] = -1;
  }
  void RequestStop() { ASSERT_EQ(write(stop_[1], "x", 1), 1); }

  // The next line written by the server, or nullopt after `wait` (or at the
  // end of its output).
  std::optional<std::string> Next(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    for (;;) {
      if (auto nl = pending_.find('\n'); nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      pollfd p{.fd = out_[0], .events = POLLIN, .revents = 0};
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
      char buf[65536];
      const ssize_t n = read(out_[0], buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Whether Serve returns within `wait`.
  bool Returns(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!returned_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return returned_;
  }

  // Waits for Serve to return and gives its result.
  const Status& Join() {
    if (thread_.joinable()) thread_.join();
    if (out_[1] >= 0) close(out_[1]);
    out_[1] = -1;
    return status_;
  }

 private:
  static void Pipe(int fds[2]) { ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0); }

  int in_[2] = {-1, -1}, out_[2] = {-1, -1}, stop_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> returned_{false};
  Status status_;
  std::string pending_;
};

}  // namespace quillix::mcp::testing
