// The Markdown documents of the console, read on a terminal: the
// dictionary's text in them has its control characters replaced.
#pragma once

#include <string>
#include <vector>

#include "lookup/suggest.h"
#include "render/records.h"

namespace quillix::render {

// "# Search Results (N)" and one section per record (records built with
// their control characters replaced).
void AppendEntriesMarkdown(std::string& out, const std::vector<EntryOut>& records);

// "# Dictionary Groups" and one item per group id.
void AppendGroupsMarkdown(const std::vector<std::string>& groups, std::string& out);

// "# Suggestions (N)" and one item per suggestion.
void AppendSuggestionsMarkdown(const std::vector<lookup::Suggestion>& suggestions, std::string& out);

}  // namespace quillix::render
