#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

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

}  // namespace

Status ServeStdio(const Server& server) {
  StopSignals signals;
  if (auto st = signals.Install(); !st) return st;
  return server.Serve(STDIN_FILENO, STDOUT_FILENO, signals.read_fd());
}

}  // namespace quillix::mcp
