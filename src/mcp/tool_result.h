// The outcome of a tool call: one text item, optionally the same value as
// structured content, and an error mark. Failures are results, not
// protocol errors.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::mcp {

struct ToolResult {
  std::string text;
  std::optional<nlohmann::json> structured;
  bool is_error = false;
};

// The object as compact JSON (sorted keys, <, > and & escaped) in the text
// item and as structured content. Encoding cannot fail: invalid UTF-8 is
// written as U+FFFD and numbers that JSON cannot hold as null.
ToolResult JsonResult(nlohmann::json object);

// "<message>: <error text>", marked as an error.
ToolResult ErrorResult(std::string_view message, const Error& error);

// The result member of a tools/call answer.
nlohmann::json ToJson(ToolResult result);

}  // namespace quillix::mcp
