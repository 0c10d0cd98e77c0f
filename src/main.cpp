#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/run.h"

namespace {

// A standard descriptor that is closed is opened on /dev/null, read-only:
// no file the program opens later (a database, a download) can then take its
// number and receive our output, and a write to a closed standard output
// still fails and is reported.
void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // open takes the lowest free number, which is fd: the ones below are open.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)open("/dev/null", O_RDONLY);
  }
}

int ReportError(const std::string& message) {
  std::fflush(stdout);
  const std::string line = "error: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  HoldStandardDescriptors();
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto st = quillix::cli::Run(args); !st) return ReportError(st.error().message());
  } catch (const std::exception& e) {
    // Errors travel as values; this only catches what the runtime throws
    // (out of memory), so that it still ends as one error line.
    return ReportError(e.what());
  }
  std::fflush(stdout);
  return 0;
}
