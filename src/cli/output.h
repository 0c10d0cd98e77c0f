// Output mode parsing and writing to standard output.
#pragma once

#include <cstddef>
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

// Writes text to standard output; a failed write gives "write /dev/stdout:
// <reason>". A reader that went away (a closed pipe) ends the program
// quietly, by SIGPIPE, also when the signal was ignored or blocked.
Status WriteStdout(std::string_view text);

// Writes a note to standard error; a failed write is passed over (the note
// is a courtesy, the answer is on standard output).
void WriteStderr(std::string_view text);

// The width of the terminal that standard output is; 0 when it is none.
std::size_t StdoutColumns();

// Whether the rich style may write colour sequences: not when the NO_COLOR
// environment variable is set to anything but the empty text.
bool ColourWanted();

}  // namespace quillix::cli
