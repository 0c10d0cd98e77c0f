// Tag cleanup of definition text.
#pragma once

#include <string>

namespace quillix::layout {

// Replaces line-break tags (kLineBreakTag) by line feeds, then in the
// coloured form bold tags by the bold markers, then removes every other tag
// (kAnyTag), as the three replacements one after the other do. Goes through
// `spare` (see text.h).
void ReplaceTags(std::string& s, bool colour, std::string& spare);

}  // namespace quillix::layout
