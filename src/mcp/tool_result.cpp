/*
 * Builds tool results and encodes them for the wire. The makers fill a ToolResult, and ResultJson
 * turns it into the result member, leaving out the optional parts that are unset.
 */
#include "mcp/tool_result.h"

namespace quillix::mcp {

ToolResult JsonResult(std::string object) {
  ToolResult r;
  // Copied first, because the next line moves the string away.
  r.text = object;
  r.structured = std::move(object);
  return r;
}

ToolResult ErrorResult(std::string_view message, const Error& error) {
  return ErrorText(std::string(message) + ": " + error.message());
}

ToolResult ErrorText(std::string text) {
  ToolResult r;
  r.text = std::move(text);
  r.is_error = true;
  return r;
}

std::string ResultJson(const ToolResult& result) {
  std::string out;
  // Room for escapes in the text plus the fixed members: 100 bytes of each give 364. It is a
  // guess, not a limit.
  out.reserve(2 * result.text.size() + result.structured.size() + 64);
  JsonWriter w(out, kWireJson);
  w.BeginObject();
  w.Key("content");
  w.BeginArray();
  w.BeginObject();
  w.Key("text");
  w.String(result.text);
  w.Key("type");
  w.String("text");
  w.EndObject();
  w.EndArray();
  if (result.is_error) {
    w.Key("isError");
    w.Bool(true);
  }
  if (!result.structured.empty()) {
    w.Key("structuredContent");
    w.Raw(result.structured);
  }
  w.EndObject();
  return out;
}

}  // namespace quillix::mcp
