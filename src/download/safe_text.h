// Text from the network made harmless for a terminal before it is printed.
#pragma once

#include <string>
#include <string_view>

namespace quillix::download {

// Replaces control characters (C0, DEL, C1) and invalid UTF-8 bytes with
// U+FFFD, so that names and answers from a server cannot move the cursor,
// retitle the window or fake lines. Line feeds and tabs stay when asked.
std::string TerminalSafe(std::string_view s, bool keep_line_breaks = false);

}  // namespace quillix::download
