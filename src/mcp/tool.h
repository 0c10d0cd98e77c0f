// A tool's definition as a client sees it in tools/list: name, title,
// description, typed and described parameters, the shape of its results and
// the hints about its behaviour.
#pragma once

#include <string>
#include <vector>

#include "base/json_writer.h"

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
  std::string title;          // empty: none
  std::string output_schema;  // the JSON Schema of structuredContent, encoded; empty: none
};

// "string", "number" or "boolean".
std::string_view TypeName(ParamType t);

// The tool's entry in tools/list, its members in name order: annotations,
// description, inputSchema ({"properties":{...},"required":[...],"type":
// "object"}, a required parameter named only in "required"), name, and
// outputSchema and title when it has them.
void AppendToolListing(JsonWriter& w, const Tool& tool);

}  // namespace quillix::mcp
