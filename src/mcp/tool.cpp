/*
 * Turns a tool definition into the JSON entry that a client reads. ToolListing nests the schema
 * InputSchema builds from the parameter list, and TypeName gives each parameter's type word.
 * Nothing is kept between calls.
 */
#include "mcp/tool.h"

namespace quillix::mcp {

namespace {

const char* TypeName(ParamType t) {
  switch (t) {
    case ParamType::kNumber:
      return "number";
    case ParamType::kBoolean:
      return "boolean";
    default:
      return "string";
  }
}

}  // namespace

nlohmann::json InputSchema(const std::vector<Param>& params) {
  nlohmann::json properties = nlohmann::json::object();
  // Made an array up front, so a tool with no required parameters lists [] here and not null,
  // which is what a default json value would print.
  nlohmann::json required = nlohmann::json::array();
  for (const Param& p : params) {
    properties[p.name] = {{"type", TypeName(p.type)}, {"description", p.description}};
    if (p.required) required.push_back(p.name);
  }
  return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

nlohmann::json ToolListing(const Tool& tool) {
  const Annotations& a = tool.annotations;
  return {{"name", tool.name},
          {"description", tool.description},
          {"inputSchema", InputSchema(tool.params)},
          {"annotations",
           {{"readOnlyHint", a.read_only},
            {"destructiveHint", a.destructive},
            {"idempotentHint", a.idempotent},
            {"openWorldHint", a.open_world}}}};
}

}  // namespace quillix::mcp
