// The definition-text engine: cleaning and layout of lightly marked-up
// definition text. This is its one public header; the other headers of the
// folder are its parts (and the tests').
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillix::layout {

// Plain form (colour=false) or coloured form with ANSI sequences (colour=true).
std::string FormatDefinitionForOutput(std::string_view text, bool colour);

std::string ApplyReadableLayout(std::string_view text);
std::string AddLineBreakBeforeMarkers(std::string_view text, std::string_view markers);
std::string WrapDefinitionText(std::string_view text, int width);
std::vector<std::string> WrapBySpaces(std::string_view text, int width);
std::string AddSubEntrySpacing(std::string_view text);

}  // namespace quillix::layout
