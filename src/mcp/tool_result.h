// The outcome of a tool call: one text item, optionally the same value as
// structured content, and an error mark. Failures are results, not
// protocol errors.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json_writer.h"

namespace quillix::mcp {

// How every message and result of the server is encoded: compact, with <, >
// and & escaped.
inline const JsonOptions kWireJson{.indent = "", .escape_html = true};

struct ToolResult {
  std::string text;
  std::string structured;  // encoded JSON object; empty: no structured content
  bool is_error = false;
};

// An object encoded with kWireJson, as the text item and as structured
// content.
ToolResult JsonResult(std::string object);

// "<message>: <error text>", marked as an error.
ToolResult ErrorResult(std::string_view message, const Error& error);

// The text alone, marked as an error.
ToolResult ErrorText(std::string text);

// The result member of a tools/call answer, encoded: {"content":[{"text":
// ...,"type":"text"}]} with "isError":true or "structuredContent":{...}.
std::string ResultJson(const ToolResult& result);

}  // namespace quillix::mcp
