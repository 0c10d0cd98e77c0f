/*
 * Gives failed system calls one error form and repeats write until the whole buffer is out; an
 * empty buffer succeeds without a call.
 */
#include "base/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/strconv.h"

namespace quillix {

Error SystemError(std::string_view op, std::string_view path, int err) {
  return Error(std::string(op) + " " + std::string(path) + ": " + ErrnoText(err));
}

Status WriteAll(int fd, std::string_view bytes, std::string_view what) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("write", what, errno));
    // After a short write the rest goes next: with 4 of 10 bytes taken, 6 remain.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace quillix
