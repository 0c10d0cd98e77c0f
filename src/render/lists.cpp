/*
 * Sends a group list or a list of suggestions to the renderer of the chosen output mode, appending
 * to what `out` already holds. Terminal and Markdown renderers end their own last line and return
 * at once. JSON and XML leave the switch by break and share the newline after it.
 */
#include "render/lists.h"

#include "render/json.h"
#include "render/markdown.h"
#include "render/terminal.h"
#include "render/xml.h"

namespace quillix::render {

void AppendGroups(const std::vector<std::string>& groups, OutputMode mode, bool colour, std::string& out) {
  switch (mode) {
    case OutputMode::kRich:
    case OutputMode::kPlain:
      // Rich and plain share one renderer, which looks at `colour` only when its rich flag is set.
      AppendGroupsTerminal(groups, mode == OutputMode::kRich, colour, out);
      return;
    case OutputMode::kMd:
      AppendGroupsMarkdown(groups, out);
      return;
    case OutputMode::kJson:
      AppendGroupListJson(out, groups, {.indent = "  ", .escape_html = false});
      break;
    case OutputMode::kXml:
      AppendGroupsXml(out, groups);
      break;
  }
  // Reached by JSON and XML alone; a mode whose renderer ends its own last line must return
  // instead, or an empty line follows.
  out.push_back('\n');
}

void AppendSuggestions(const std::vector<lookup::Suggestion>& suggestions, OutputMode mode, bool colour,
                       std::string& out) {
  switch (mode) {
    case OutputMode::kRich:
    case OutputMode::kPlain:
      AppendSuggestionsTerminal(suggestions, mode == OutputMode::kRich, colour, out);
      return;
    case OutputMode::kMd:
      AppendSuggestionsMarkdown(suggestions, out);
      return;
    case OutputMode::kJson:
      AppendSuggestionsJson(out, suggestions, {.indent = "  ", .escape_html = false});
      break;
    case OutputMode::kXml:
      AppendSuggestionsXml(suggestions, out);
      break;
  }
  out.push_back('\n');
}

}  // namespace quillix::render
