// The group list and the suggestions in every output mode, each document
// ending in a newline.
#pragma once

#include <string>
#include <vector>

#include "lookup/suggest.h"
#include "render/output_mode.h"

namespace quillix::render {

void AppendGroups(const std::vector<std::string>& groups, OutputMode mode, bool colour, std::string& out);

void AppendSuggestions(const std::vector<lookup::Suggestion>& suggestions, OutputMode mode, bool colour,
                       std::string& out);

}  // namespace quillix::render
