// The white small square ▫ that separates sub-entries.
#pragma once

#include <string>

namespace quillix::layout {

// Replaces every match of kSquareSubEntry, "▫\s*(word)(number and label)",
// by "\n$1$2", then every other ▫ by "\n". `s` is valid UTF-8; goes
// through `spare` (see text.h).
void BreakAtSquares(std::string& s, std::string& spare);

}  // namespace quillix::layout
