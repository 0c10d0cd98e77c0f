// Cleaning and layout of lightly marked-up definition text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillix::render {

// Plain form (colour=false) or coloured form with ANSI sequences (colour=true).
std::string formatDefinitionForOutput(std::string_view text, bool colour);

std::string applyReadableLayout(std::string_view text);
std::string addLineBreakBeforeMarkers(std::string_view text, std::string_view markers);
std::string wrapDefinitionText(std::string_view text, int width);
std::vector<std::string> wrapBySpaces(std::string_view text, int width);
std::string addSubEntrySpacing(std::string_view text);

}  // namespace quillix::render
