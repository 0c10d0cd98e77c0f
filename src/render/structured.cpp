/*
 * Writes the outcome of a lookup as Markdown, JSON or XML, appended to the caller's string. A
 * failed lookup is passed on as an error before anything is written. Otherwise the hits become
 * records first, and the mode picks the writer; only Markdown is composed here.
 */
#include "render/structured.h"

#include <string>

#include "base/controls.h"
#include "render/records.h"

namespace quillix::render {

namespace {

// Appends "<prefix>`<value>`\n", the value with its control characters
// replaced (Markdown is read on a terminal).
void AppendTicked(std::string& out, std::string_view prefix, std::string_view value) {
  out.append(prefix).append("`");
  utf8::AppendTerminalSafe(out, value);
  out.append("`\n");
}

void AppendMarkdownRecord(std::string& out, std::size_t k, const EntryOut& r) {
  out.append("## Result ").append(std::to_string(k)).append("\n");
  AppendTicked(out, "- Group: ", r.group);
  AppendTicked(out, "- Headword: ", r.headword);
  AppendTicked(out, "- Source: ", r.source_dict);
  AppendTicked(out, "- Overlap: ", std::to_string(r.overlap_count));
  // The definition goes in as it is: its control characters were already replaced when the records
  // were built for Markdown.
  out.append("\nDefinition:\n\n").append(r.definition).append("\n\n");
  // A single duplicate is not listed here, though JSON and XML do write it. The blank line that
  // ends the record is already out.
  if (r.duplicates.size() <= 1) return;
  out.append("Duplicates (").append(std::to_string(r.duplicates.size())).append("):\n");
  for (std::size_t j = 0; j < r.duplicates.size(); ++j) {
    const DuplicateOut& d = r.duplicates[j];
    out.append("- ").append(std::to_string(j + 1)).append(". `");
    utf8::AppendTerminalSafe(out, d.source_dict);
    out.append("`: ");
    out.append(d.definition).append("\n");
  }
  out.append("\n");
}

void AppendMarkdown(std::string& out, const std::vector<EntryOut>& records) {
  if (records.empty()) {
    out.append("# Search Results\n\n_No results._\n");
    return;
  }
  out.append("# Search Results (").append(std::to_string(records.size())).append(")\n\n");
  // Results are numbered from 1, as are the duplicates within each.
  for (std::size_t k = 0; k < records.size(); ++k) AppendMarkdownRecord(out, k + 1, records[k]);
}

}  // namespace

Status AppendStructuredEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out) {
  if (outcome.error) return Fail(*outcome.error);
  // Control characters in definitions are replaced for Markdown only; JSON and XML get them from
  // the formatter without that step.
  const std::vector<EntryOut> records = BuildEntryOutput(outcome.hits, mode == OutputMode::kMd);
  switch (mode) {
    case OutputMode::kMd:
      AppendMarkdown(out, records);
      return {};
    case OutputMode::kJson:
      AppendPayloadJson(out, records, {.indent = "  ", .escape_html = false});
      // The payload writers end without a line feed, so it is added here and for XML below.
      out.push_back('\n');
      return {};
    case OutputMode::kXml:
      AppendPayloadXml(out, records);
      out.push_back('\n');
      return {};
    // kRich and kPlain end here, with `out` untouched.
    default:
      return Fail("unsupported output mode: " + std::string(ModeName(mode)));
  }
}

}  // namespace quillix::render
