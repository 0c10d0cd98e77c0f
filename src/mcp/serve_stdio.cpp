#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "base/strconv.h"
#include "mcp/server.h"

namespace quillix::mcp {

namespace {

std::atomic<int> g_stop_write_fd{-1};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const int fd = g_stop_write_fd.load();
  if (fd >= 0) (void)!write(fd, "x", 1);
  errno = saved;
}

// Routes SIGINT and SIGTERM into a pipe and ignores SIGPIPE, so that a
// client that goes away ends writing, not the process; restores all three.
class StopSignals {
 public:
  StopSignals() = default;
  Status Install() {
    if (pipe2(fds_, O_CLOEXEC) != 0) return Fail("create signal pipe: " + ErrnoText(errno));
    fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    g_stop_write_fd.store(fds_[1]);
    struct sigaction on_stop {};
    on_stop.sa_handler = OnStopSignal;
    sigemptyset(&on_stop.sa_mask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &on_stop, &old_int_);
    sigaction(SIGTERM, &on_stop, &old_term_);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
    installed_ = true;
    return {};
  }
  ~StopSignals() {
    if (installed_) {
      sigaction(SIGINT, &old_int_, nullptr);
      sigaction(SIGTERM, &old_term_, nullptr);
      sigaction(SIGPIPE, &old_pipe_, nullptr);
      g_stop_write_fd.store(-1);
    }
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  int read_fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  struct sigaction old_int_ {
  }, old_term_{}, old_pipe_{};
  bool installed_ = false;
};

// How long the server has to wind down after a stop signal.
constexpr int kStopGraceMs = 500;

// Ends the process when the server has not returned within kStopGraceMs of
// a stop signal: a call can be busy where no cancellation reaches it, and
// the signal must end the process all the same, with the error line the
// process would have written.
class StopWatchdog {
 public:
  StopWatchdog() = default;
  StopWatchdog(const StopWatchdog&) = delete;
  StopWatchdog& operator=(const StopWatchdog&) = delete;

  Status Start(int stop_fd) {
    if (pipe2(done_, O_CLOEXEC) != 0) return Fail("create watchdog pipe: " + ErrnoText(errno));
    line_ = "error: " + CanceledError().message() + "\n";
    thread_ = std::thread([this, stop_fd] { Watch(stop_fd); });
    return {};
  }
  // Disarms the watchdog: the server has returned.
  ~StopWatchdog() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mu_);
        returned_ = true;
      }
      (void)!write(done_[1], "x", 1);
      thread_.join();
    }
    for (int fd : done_)
      if (fd >= 0) close(fd);
  }

 private:
  // Polls until one of the descriptors is readable or `timeout_ms` passed
  // (-1: no limit); the index of the readable one, or -1.
  static int WaitReadable(pollfd* fds, nfds_t n, int timeout_ms) {
    int r;
    while ((r = poll(fds, n, timeout_ms)) < 0 && errno == EINTR) {
    }
    if (r <= 0) return -1;
    for (nfds_t i = 0; i < n; ++i)
      if (fds[i].revents != 0) return static_cast<int>(i);
    return -1;
  }

  void Watch(int stop_fd) {
    pollfd both[2] = {{.fd = done_[0], .events = POLLIN, .revents = 0},
                      {.fd = stop_fd, .events = POLLIN, .revents = 0}};
    if (WaitReadable(both, 2, -1) != 1) return;
    if (WaitReadable(both, 1, kStopGraceMs) == 0) return;
    std::lock_guard lock(mu_);  // held until the end: the process ends here
    if (returned_) return;
    (void)!write(STDERR_FILENO, line_.data(), line_.size());
    _exit(1);
  }

  int done_[2] = {-1, -1};
  std::string line_;  // made beforehand: the end allocates nothing
  std::mutex mu_;
  bool returned_ = false;
  std::thread thread_;
};

}  // namespace

Status ServeStdio(const Server& server) {
  StopSignals signals;
  if (auto st = signals.Install(); !st) return st;
  StopWatchdog watchdog;
  if (auto st = watchdog.Start(signals.read_fd()); !st) return st;
  return server.Serve(STDIN_FILENO, STDOUT_FILENO, signals.read_fd());
}

}  // namespace quillix::mcp
