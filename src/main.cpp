#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/run.h"

namespace {

int ReportError(const std::string& message) {
  std::fflush(stdout);
  const std::string line = "error: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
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
