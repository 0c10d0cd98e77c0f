#include <signal.h>
#include <unistd.h>

#include "mcp/server.h"

namespace quillix::mcp {

Status ServeStdio(const Server& server, int stop_fd) {
  // A client that goes away ends writing, not the process.
  struct sigaction ignore {
  }, old_pipe{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old_pipe);
  Status st = server.Serve(STDIN_FILENO, STDOUT_FILENO, stop_fd);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  return st;
}

}  // namespace quillix::mcp
