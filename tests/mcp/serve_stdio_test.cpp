// Serving on a process's standard input and output: an interrupt or
// termination signal ends the process within a second, with the
// cancellation error, whatever its calls are doing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "base/stop.h"
#include "mcp/server.h"
#include "mcp/wire.h"

namespace quillix::mcp {
namespace {

using namespace std::chrono_literals;

// A tool that never looks at its cancellation, and one that does.
Server TestServer() {
  Server s("t", "1");
  s.AddTool({.name = "stuck", .description = "", .params = {}, .annotations = {}},
            [](const Context&, const nlohmann::json&) {
              for (;;) std::this_thread::sleep_for(1s);
              return JsonResult("{}");
            });
  s.AddTool({.name = "polite", .description = "", .params = {}, .annotations = {}},
            [](const Context& ctx, const nlohmann::json&) {
              while (!ctx.Done()) std::this_thread::sleep_for(1ms);
              return JsonResult("{}");
            });
  return s;
}

// A child process serving TestServer on pipes with the stop signals routed,
// ending as the program does: the error's line on standard error and exit
// status 1.
class Child {
 public:
  Child() {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
      const Server server = TestServer();
      const Context stop = Context::Background();
      auto signals = StopSignals::Install(stop);
      if (!signals) _exit(125);
      const Status st = ServeStdio(server, (*signals)->fd());
      if (st) _exit(0);
      const std::string line = "error: " + st.error().message() + "\n";
      (void)!write(2, line.data(), line.size());
      _exit(1);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }

  void Send(const std::string& line) {
    const std::string data = line + "\n";
    ASSERT_EQ(write(in_, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }
  // The next line of output, or nullopt after a few seconds.
  std::optional<std::string> Next() {
    std::string line;
    char c;
    pollfd p{.fd = out_, .events = POLLIN, .revents = 0};
    while (poll(&p, 1, 5000) > 0 && read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line.push_back(c);
    }
    return std::nullopt;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // The exit status within `wait`, or nullopt.
  std::optional<int> Exit(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
  // What it wrote to standard error until it ended (or for a second more).
  std::string Stderr() {
    std::string text;
    char buf[256];
    pollfd p{.fd = err_, .events = POLLIN, .revents = 0};
    for (ssize_t n; poll(&p, 1, 1000) > 0 && (n = read(err_, buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};

TEST(ServeStdioTest, SignalEndsTheProcessWhateverTheCallsDo) {
  struct Row {
    const char* tool;
    int sig;
  };
  for (const Row& r : {Row{"stuck", SIGTERM}, Row{"stuck", SIGINT}, Row{"polite", SIGTERM}}) {
    SCOPED_TRACE(std::string(r.tool) + " " + strsignal(r.sig));
    Child child;
    child.Send(std::string(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")") + r.tool +
               R"("}})");
    child.Send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    ASSERT_EQ(child.Next(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    std::this_thread::sleep_for(50ms);  // the call is running
    const auto start = std::chrono::steady_clock::now();
    child.Signal(r.sig);
    EXPECT_EQ(child.Exit(3s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(child.Stderr(), "error: context canceled\n");
    EXPECT_EQ(child.Next(), std::nullopt) << "no answer to the cancelled call";
  }
}

}  // namespace
}  // namespace quillix::mcp
