/*
 * Polls the input and the stop descriptor together, then reads once, so a caller may get fewer
 * bytes than asked for and calls again until 0.
 */
#include "cli/text_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/context.h"

namespace quillix::cli {

Result<std::size_t> ReadSome(int fd, int stop_fd, char* buf, std::size_t size) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int n = ::poll(fds, stop_fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    // Looked at before the read, so a stop wins even when input is ready too.
    if (stop_fd >= 0 && (fds[1].revents & POLLIN)) return Fail(CanceledError());
    const ssize_t got = ::read(fd, buf, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN) continue;
    return Fail(std::string("read /dev/stdin: ") + std::strerror(errno));
  }
}

}  // namespace quillix::cli
