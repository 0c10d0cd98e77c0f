/*
 * Builds the Markdown documents for results, groups and suggestions by appending to the caller's
 * string. Short values such as headwords and group ids have their control characters replaced here
 * and stand between backticks. Definitions are appended as they come, so the records must have
 * been built with their control characters already replaced.
 */
#include "render/markdown.h"

#include "base/controls.h"

namespace quillix::render {

namespace {

// Appends "<prefix>`<value>`\n", the value with its control characters
// replaced (Markdown is read on a terminal).
void AppendTicked(std::string& out, std::string_view prefix, std::string_view value) {
  out.append(prefix).append("`");
  controls::AppendTerminalSafe(out, value);
  out.append("`\n");
}

// `k` is the number shown in the heading, counted from 1.
void AppendMarkdownRecord(std::string& out, std::size_t k, const EntryOut& r) {
  out.append("## Result ").append(std::to_string(k)).append("\n");
  AppendTicked(out, "- Group: ", r.group);
  AppendTicked(out, "- Headword: ", r.headword);
  AppendTicked(out, "- Source: ", r.source_dict);
  AppendTicked(out, "- Overlap: ", std::to_string(r.overlap_count));
  // The empty line after the definition ends its paragraph; without it a following "Duplicates"
  // line would be read as more of the definition.
  out.append("\nDefinition:\n\n").append(r.definition).append("\n\n");
  // A list of one is not shown, so the section starts at two duplicates.
  if (r.duplicates.size() <= 1) return;
  out.append("Duplicates (").append(std::to_string(r.duplicates.size())).append("):\n");
  for (std::size_t j = 0; j < r.duplicates.size(); ++j) {
    const DuplicateOut& d = r.duplicates[j];
    out.append("- ").append(std::to_string(j + 1)).append(". `");
    controls::AppendTerminalSafe(out, d.source_dict);
    out.append("`: ");
    out.append(d.definition).append("\n");
  }
  // Sets the list apart from the next record's heading.
  out.append("\n");
}

}  // namespace

void AppendEntriesMarkdown(std::string& out, const std::vector<EntryOut>& records) {
  if (records.empty()) {
    out.append("# Search Results\n\n_No results._\n");
    return;
  }
  out.append("# Search Results (").append(std::to_string(records.size())).append(")\n\n");
  for (std::size_t k = 0; k < records.size(); ++k) AppendMarkdownRecord(out, k + 1, records[k]);
}

// Without groups the document is the heading alone; there is no line for the empty case as in the
// other two documents.
void AppendGroupsMarkdown(const std::vector<std::string>& groups, std::string& out) {
  out += "# Dictionary Groups\n\n";
  for (const auto& g : groups) {
    out.append("- `");
    controls::AppendTerminalSafe(out, g);
    out.append("`\n");
  }
}

void AppendSuggestionsMarkdown(const std::vector<lookup::Suggestion>& suggestions, std::string& out) {
  if (suggestions.empty()) {
    out.append("# Suggestions\n\n_No suggestions._\n");
    return;
  }
  out.append("# Suggestions (").append(std::to_string(suggestions.size())).append(")\n\n");
  for (const lookup::Suggestion& s : suggestions) {
    out.append("- `");
    controls::AppendTerminalSafe(out, s.headword);
    // A dictionary form shows no distance, even if one is set; another suggestion at distance 2
    // ends in "(distance 2)".
    out.append(s.form ? "` (dictionary form)\n" : "` (distance " + std::to_string(s.distance) + ")\n");
  }
}

}  // namespace quillix::render
