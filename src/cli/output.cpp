/*
 * Reads the output mode and carries the console's writes to standard output and standard error. A
 * failed write to standard output is returned as an error, except that a closed pipe ends the
 * process; failures on standard error are ignored.
 */
#include "cli/output.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::cli {

Result<OutputMode> ParseOutputMode(std::string_view value) {
  const std::string v = utf8::ToLower(utf8::TrimSpace(value));
  if (v.empty()) return OutputMode::kRich;
  if (auto mode = render::ModeByName(v)) return *mode;
  return Fail("invalid --output " + Quote(value) + " (expected " + std::string(render::kOutputModeList) +
              ")");
}

std::string OutputHelp() { return "output mode: " + std::string(render::kOutputModeList); }

namespace {

// Ends the process as the default action of SIGPIPE does.
[[noreturn]] void EndByBrokenPipe() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // A blocked signal would stay pending after raise(), and the process would go on to the exit
  // below.
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);  // not reached
}

}  // namespace

Status WriteStdout(std::string_view text) {
  if (text.empty()) return {};
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    // Saved at once, before another call can change errno.
    const int err = errno;
    if (err == EPIPE) EndByBrokenPipe();
    return Fail("write /dev/stdout: " + ErrnoText(err));
  }
  return {};
}

void WriteStderr(std::string_view text) {
  if (text.empty()) return;
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
}

std::size_t StdoutColumns() {
  // 0 means that standard output is no terminal; a terminal that reports no width counts as 80
  // columns.
  if (isatty(STDOUT_FILENO) != 1) return 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

bool ColourWanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  return no_colour == nullptr || *no_colour == '\0';
}

}  // namespace quillix::cli
