/*
 * Renders a lookup outcome as one complete document or returns an error with `out` untouched. The
 * outcome's error is checked first, then the hits become records for the mode's writer.
 */
#include "render/structured.h"

#include <string>

#include "render/json.h"
#include "render/markdown.h"
#include "render/xml.h"

namespace quillix::render {

Status AppendStructuredEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out) {
  if (outcome.error) return Fail(*outcome.error);
  // Only Markdown asks for replaced control characters; JSON and XML writers receive them
  // unchanged.
  const std::vector<EntryOut> records = BuildEntryOutput(outcome.hits, mode == OutputMode::kMd);
  switch (mode) {
    case OutputMode::kMd:
      AppendEntriesMarkdown(out, records);
      return {};
    case OutputMode::kJson:
      AppendPayloadJson(out, records, {.indent = "  ", .escape_html = false});
      out.push_back('\n');
      return {};
    case OutputMode::kXml:
      AppendPayloadXml(out, records);
      out.push_back('\n');
      return {};
    default:
      // Rich and plain end here, for example as "unsupported output mode: rich".
      return Fail("unsupported output mode: " + std::string(ModeName(mode)));
  }
}

}  // namespace quillix::render
