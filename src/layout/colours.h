// The bold markers of the coloured form and the colour sequences that
// replace them and mark sub-entry headings.
#pragma once

#include <string_view>

namespace quillix::layout {

// Bold spans of the coloured form travel through the layout as these
// markers; the NUL bytes keep tag patterns, trimming and word splitting off
// them.
inline constexpr std::string_view kBoldOpenMarker{"\0BOLD_OPEN\0", 11};
inline constexpr std::string_view kBoldCloseMarker{"\0BOLD_CLOSE\0", 12};

inline constexpr std::string_view kBoldColour = "\x1b[1;95m";     // bold bright magenta
inline constexpr std::string_view kHeadingColour = "\x1b[1;96m";  // bold bright cyan
inline constexpr std::string_view kReset = "\x1b[0m";

}  // namespace quillix::layout
