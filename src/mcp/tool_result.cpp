#include "mcp/tool_result.h"

#include "base/json_writer.h"

namespace quillix::mcp {

ToolResult JsonResult(nlohmann::json object) {
  ToolResult r;
  AppendJsonValue(r.text, object, JsonOptions{.indent = "", .escape_html = true});
  r.structured = std::move(object);
  return r;
}

ToolResult ErrorResult(std::string_view message, const Error& error) {
  ToolResult r;
  r.text.append(message).append(": ").append(error.message());
  r.is_error = true;
  return r;
}

nlohmann::json ToJson(ToolResult result) {
  nlohmann::json item = {{"type", "text"}, {"text", std::move(result.text)}};
  nlohmann::json out = {{"content", nlohmann::json::array({std::move(item)})}};
  if (result.structured) out["structuredContent"] = std::move(*result.structured);
  if (result.is_error) out["isError"] = true;
  return out;
}

}  // namespace quillix::mcp
