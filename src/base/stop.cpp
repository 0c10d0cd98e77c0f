#include "base/stop.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/time.h>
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
std::atomic<const Context*> g_ctx{nullptr};
std::atomic<int> g_stop_write_fd{-1};
std::atomic<int> g_reload_write_fd{-1};  // >= 0: SIGHUP asks for a reload
std::atomic<int> g_signals{0};           // stop signals since Install
// Set by whoever ends the process first: the backstop, or the command's
// return (after which main prints the line itself).
std::atomic<bool> g_ending{false};
std::atomic<int> g_in_handler{0};  // handlers that may still touch the context
// The cancellation's error line, made beforehand: the end allocates nothing.
char g_line[64];
std::size_t g_line_size = 0;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<const Context*>::is_always_lock_free);

[[noreturn]] void EndNow() {
  RemovePartFiles();
  (void)!write(STDERR_FILENO, g_line, g_line_size);
  _exit(1);
}

void ArmGrace() {
  constexpr auto kUs = std::chrono::duration_cast<std::chrono::microseconds>(kStopGrace).count();
  itimerval grace{};
  grace.it_value.tv_sec = kUs / 1000000;
  grace.it_value.tv_usec = kUs % 1000000;
  setitimer(ITIMER_REAL, &grace, nullptr);
}

extern "C" void OnStopSignal(int sig) {
  const int saved = errno;
  g_in_handler.fetch_add(1);
  const int reload_fd = g_reload_write_fd.load();
  if (sig == SIGHUP && reload_fd >= 0) {
    // A full pipe already holds a request: the reader reloads once for all.
    (void)!write(reload_fd, "x", 1);
  } else if (g_ending.load()) {
    // The command has returned, or the process is ending.
  } else if (g_signals.fetch_add(1) == 0) {
    if (const Context* ctx = g_ctx.load()) ctx->Cancel();
    const int fd = g_stop_write_fd.load();
    if (fd >= 0) (void)!write(fd, "x", 1);
    ArmGrace();
  } else if (!g_ending.exchange(true)) {
    EndNow();
  }
  g_in_handler.fetch_sub(1);
  errno = saved;
}

// The grace has passed and the command has not returned.
extern "C" void OnGraceOver(int) {
  if (!g_ending.exchange(true)) EndNow();
}

void CloseBoth(int (&fds)[2]) {
  for (int& fd : fds)
    if (fd >= 0) close(std::exchange(fd, -1));
}

struct sigaction Action(void (*handler)(int)) {
  struct sigaction a {};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  a.sa_flags = SA_RESTART;  // reads and writes in progress go on; the context stops the work
  return a;
}

}  // namespace

Result<std::unique_ptr<StopSignals>> StopSignals::Install(const Context& ctx, Options options) {
  if (g_installed.exchange(true)) return Fail("stop signals are routed already");
  std::unique_ptr<StopSignals> s(new StopSignals());
  if (pipe2(s->stop_, O_CLOEXEC) != 0) return Fail("create signal pipe: " + ErrnoText(errno));
  fcntl(s->stop_[1], F_SETFL, O_NONBLOCK);
  if (options.hangup_reloads) {
    if (pipe2(s->reload_, O_CLOEXEC | O_NONBLOCK) != 0)
      return Fail("create signal pipe: " + ErrnoText(errno));
    g_reload_write_fd.store(s->reload_[1]);
  }
  const std::string line = "error: " + CanceledError().message() + "\n";
  g_line_size = std::min(line.size(), sizeof g_line);
  std::memcpy(g_line, line.data(), g_line_size);
  g_signals.store(0);
  g_ending.store(false);
  g_ctx.store(&ctx);
  g_stop_write_fd.store(s->stop_[1]);
  const struct sigaction on_stop = Action(OnStopSignal), on_grace_over = Action(OnGraceOver);
  sigaction(SIGALRM, &on_grace_over, &s->old_alarm_);
  // A signal ignored from the start (nohup, a background job of a shell)
  // stays ignored.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &s->old_stop_[i]);
    if (s->old_stop_[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &on_stop, nullptr);
  }
  s->installed_ = true;
  return s;
}

StopSignals::~StopSignals() {
  if (installed_) {
    // The backstop or a second signal is ending the process: it ends here.
    if (g_ending.exchange(true))
      for (;;) pause();
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
      sigaction(kStopSignals[i], &old_stop_[i], nullptr);
    // A handler that began before the claim may still reach for the context
    // and arm the timer; the timer goes once it is done.
    while (g_in_handler.load() != 0) sched_yield();
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old_alarm_, nullptr);
    g_ctx.store(nullptr);
    g_stop_write_fd.store(-1);
    g_reload_write_fd.store(-1);
  }
  CloseBoth(stop_);
  CloseBoth(reload_);
  g_installed.store(false);
}

}  // namespace quillix
