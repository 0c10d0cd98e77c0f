// A value of the tests' tools written as the server writes its results.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/json_writer.h"
#include "mcp/tool_result.h"

namespace quillix::mcp {

inline std::string Wire(const nlohmann::json& v) {
  std::string out;
  AppendJsonValue(out, v, kWireJson);
  return out;
}

}  // namespace quillix::mcp
