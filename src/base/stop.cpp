#include "base/stop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "base/part_files.h"
#include "base/strconv.h"

namespace quillix {

namespace {

std::atomic<bool> g_installed{false};
std::atomic<int> g_stop_write_fd{-1};
std::atomic<int> g_signals{0};  // stop signals since Install
// Set by whoever ends the process first: the backstop, or the command's
// return (after which main prints the line itself).
std::atomic<bool> g_ending{false};
// The cancellation's error line, made beforehand: the end allocates nothing.
char g_line[64];
std::size_t g_line_size = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

[[noreturn]] void EndNow() {
  RemovePartFiles();
  (void)!write(STDERR_FILENO, g_line, g_line_size);
  _exit(1);
}

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  if (g_signals.fetch_add(1) == 0) {
    const int fd = g_stop_write_fd.load();
    if (fd >= 0) (void)!write(fd, "x", 1);
  } else if (!g_ending.exchange(true)) {
    EndNow();
  }
  errno = saved;
}

// Polls until one of the descriptors is readable or `timeout_ms` passed (-1:
// no limit); the index of the first readable one, or -1.
int WaitReadable(pollfd* fds, nfds_t n, int timeout_ms) {
  int r;
  while ((r = poll(fds, n, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (r <= 0) return -1;
  for (nfds_t i = 0; i < n; ++i)
    if (fds[i].revents != 0) return static_cast<int>(i);
  return -1;
}

void CloseBoth(int (&fds)[2]) {
  for (int& fd : fds)
    if (fd >= 0) close(std::exchange(fd, -1));
}

}  // namespace

Result<std::unique_ptr<StopSignals>> StopSignals::Install(const Context& ctx) {
  if (g_installed.exchange(true)) return Fail("stop signals are routed already");
  std::unique_ptr<StopSignals> s(new StopSignals(ctx));
  if (pipe2(s->stop_, O_CLOEXEC) != 0 || pipe2(s->done_, O_CLOEXEC) != 0)
    return Fail("create signal pipe: " + ErrnoText(errno));
  fcntl(s->stop_[1], F_SETFL, O_NONBLOCK);
  const std::string line = "error: " + CanceledError().message() + "\n";
  g_line_size = std::min(line.size(), sizeof g_line);
  std::memcpy(g_line, line.data(), g_line_size);
  g_signals.store(0);
  g_ending.store(false);
  g_stop_write_fd.store(s->stop_[1]);
  struct sigaction on_stop {};
  on_stop.sa_handler = OnStopSignal;
  sigemptyset(&on_stop.sa_mask);
  on_stop.sa_flags = SA_RESTART;  // reads and writes in progress go on; the context stops the work
  sigaction(SIGINT, &on_stop, &s->old_int_);
  sigaction(SIGTERM, &on_stop, &s->old_term_);
  s->installed_ = true;
  // A signal before the watcher runs waits in the pipe.
  s->watcher_ = std::thread([p = s.get()] { p->Watch(); });
  return s;
}

void StopSignals::Watch() {
  pollfd fds[2] = {{.fd = done_[0], .events = POLLIN, .revents = 0},
                   {.fd = stop_[0], .events = POLLIN, .revents = 0}};
  if (WaitReadable(fds, 2, -1) != 1) return;
  ctx_.Cancel();
  if (WaitReadable(fds, 1, static_cast<int>(kStopGrace.count())) == 0) return;
  if (!g_ending.exchange(true)) EndNow();
}

StopSignals::~StopSignals() {
  // The backstop or a second signal is ending the process: it ends here.
  if (g_ending.exchange(true))
    for (;;) pause();
  if (watcher_.joinable()) {
    (void)!write(done_[1], "x", 1);
    watcher_.join();
  }
  if (installed_) {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  g_stop_write_fd.store(-1);
  CloseBoth(stop_);
  CloseBoth(done_);
  g_installed.store(false);
}

}  // namespace quillix
