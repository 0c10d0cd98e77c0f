// Suggestions as one text that a test compares whole.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "lookup/suggest.h"

namespace quillix::lookup::testing {

// Headword, distance and sources of each suggestion, or the error.
std::string SuggestionsText(const Result<std::vector<Suggestion>>& got);

}  // namespace quillix::lookup::testing
