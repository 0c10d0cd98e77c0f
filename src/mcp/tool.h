// A tool's definition as a client sees it in tools/list: name, description,
// typed and described parameters, and the hints about its behaviour.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quillix::mcp {

enum class ParamType { kString, kNumber, kBoolean };

struct Param {
  std::string name;
  ParamType type = ParamType::kString;
  std::string description;
  bool required = false;
};

// What a client may assume about a tool's effects.
struct Annotations {
  bool read_only = false;
  bool destructive = true;
  bool idempotent = false;
  bool open_world = true;
};

struct Tool {
  std::string name;
  std::string description;
  std::vector<Param> params;
  Annotations annotations;
};

// {"type":"object","properties":{...},"required":[...]}; a required
// parameter is named only in "required".
nlohmann::json InputSchema(const std::vector<Param>& params);

// The tool's entry in tools/list: name, description, inputSchema, annotations.
nlohmann::json ToolListing(const Tool& tool);

}  // namespace quillix::mcp
