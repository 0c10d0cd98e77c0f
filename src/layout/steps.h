// Single steps of the layout, each run on its own, for the tests that pin
// down what one step does. The program formats through layout.h alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillix::layout {

// Sub-entries and item markers on lines of their own, every line trimmed;
// bytes that are not valid UTF-8 become U+FFFD.
std::string ApplyReadableLayout(std::string_view text);
// A line feed before each code point of `markers` that does not start a
// line; bytes that are not valid UTF-8 become U+FFFD.
std::string AddLineBreakBeforeMarkers(std::string_view text, std::string_view markers);
// The wrapping step at `width` code points; `text` as it is below 20.
std::string WrapDefinitionText(std::string_view text, int width);
// The lines of `text` wrapped greedily at `width` code points on white
// space; `text` as one line when it fits.
std::vector<std::string> WrapBySpaces(std::string_view text, int width);
// The spacing step: a blank line before each sub-entry heading that starts
// a line.
std::string AddSubEntrySpacing(std::string_view text);

}  // namespace quillix::layout
