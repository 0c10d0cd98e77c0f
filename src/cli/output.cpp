#include "cli/output.h"

#include <cerrno>
#include <cstdio>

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

Status WriteStdout(std::string_view text) {
  if (text.empty()) return {};
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return Fail("write /dev/stdout: " + ErrnoText(errno));
  }
  return {};
}

}  // namespace quillix::cli
