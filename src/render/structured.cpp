#include "render/structured.h"

#include <string>

#include "render/records.h"

namespace quillix::render {

namespace {

// Appends "<prefix>`<value>`\n".
void appendTicked(std::string& out, std::string_view prefix, std::string_view value) {
  out.append(prefix).append("`").append(value).append("`\n");
}

void appendMarkdownRecord(std::string& out, std::size_t k, const entryOut& r) {
  out.append("## Result ").append(std::to_string(k)).append("\n");
  appendTicked(out, "- Group: ", r.Group);
  appendTicked(out, "- Headword: ", r.Headword);
  appendTicked(out, "- Source: ", r.SourceDict);
  appendTicked(out, "- Overlap: ", std::to_string(r.Overlap));
  out.append("\nDefinition:\n\n").append(r.Definition).append("\n\n");
  if (r.Duplicates.size() <= 1) return;
  out.append("Duplicates (").append(std::to_string(r.Duplicates.size())).append("):\n");
  for (std::size_t j = 0; j < r.Duplicates.size(); ++j) {
    const duplicateOut& d = r.Duplicates[j];
    out.append("- ").append(std::to_string(j + 1)).append(". `").append(d.SourceDict).append("`: ");
    out.append(d.Definition).append("\n");
  }
  out.append("\n");
}

void appendMarkdown(std::string& out, const std::vector<entryOut>& records) {
  if (records.empty()) {
    out.append("# Search Results\n\n_No results._\n");
    return;
  }
  out.append("# Search Results (").append(std::to_string(records.size())).append(")\n\n");
  for (std::size_t k = 0; k < records.size(); ++k) appendMarkdownRecord(out, k + 1, records[k]);
}

}  // namespace

Status printStructuredEntries(const Context& ctx, const db::Store& store,
                              const std::vector<db::Entry>& entries, OutputMode mode,
                              std::string_view source_prefix, std::string& out) {
  auto records = buildEntryOutput(ctx, store, entries, source_prefix);
  if (!records) return Fail(std::move(records.error()));
  switch (mode) {
    case OutputMode::kMd:
      appendMarkdown(out, *records);
      return {};
    case OutputMode::kJson:
      AppendPayloadJson(out, *records, {.indent = "  ", .escape_html = false});
      out.push_back('\n');
      return {};
    case OutputMode::kXml:
      AppendPayloadXml(out, *records);
      out.push_back('\n');
      return {};
    default:
      return Fail("unsupported output mode: " + std::string(ModeName(mode)));
  }
}

}  // namespace quillix::render
