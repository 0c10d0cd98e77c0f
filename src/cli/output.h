// Output mode parsing and writing to standard output.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "render/output_mode.h"

namespace quillix::cli {

using render::OutputMode;

// Trims and lower-cases the value; empty means rich.
Result<OutputMode> ParseOutputMode(std::string_view value);

// The help text of an --output option: "output mode: " and the mode list.
std::string OutputHelp();

// Writes text to standard output; fails with the system's reason.
Status WriteStdout(std::string_view text);

}  // namespace quillix::cli
