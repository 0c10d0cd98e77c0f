/*
 * Writes a tool's definition as JSON for tools/list. AppendToolListing emits the members in name
 * order by the order of its calls, and hands the parameters to AppendInputSchema, which names
 * their types through TypeName.
 */
#include "mcp/tool.h"

#include <algorithm>

namespace quillix::mcp {

std::string_view TypeName(ParamType t) {
  switch (t) {
    case ParamType::kNumber:
      return "number";
    case ParamType::kBoolean:
      return "boolean";
    case ParamType::kString:
      break;
  }
  // Reached for kString, and for a value outside the enum.
  return "string";
}

namespace {

// Properties are sorted by name while "required" keeps the declared order. Required parameters b
// and a give properties a, b but ["b","a"]. With none required the array is still written, empty.
void AppendInputSchema(JsonWriter& w, const std::vector<Param>& params) {
  // Pointers into params, so sorting copies no strings and leaves the tool's order alone.
  std::vector<const Param*> sorted;
  for (const Param& p : params) sorted.push_back(&p);
  std::ranges::sort(sorted, {}, &Param::name);
  w.BeginObject();
  w.Key("properties");
  w.BeginObject();
  for (const Param* p : sorted) {
    w.Key(p->name);
    w.BeginObject();
    w.Key("description");
    w.String(p->description);
    w.Key("type");
    w.String(TypeName(p->type));
    w.EndObject();
  }
  w.EndObject();
  w.Key("required");
  w.BeginArray();
  for (const Param& p : params)
    if (p.required) w.String(p.name);
  w.EndArray();
  w.Key("type");
  w.String("object");
  w.EndObject();
}

}  // namespace

void AppendToolListing(JsonWriter& w, const Tool& tool) {
  const Annotations& a = tool.annotations;
  w.BeginObject();
  w.Key("annotations");
  w.BeginObject();
  w.Key("destructiveHint");
  w.Bool(a.destructive);
  w.Key("idempotentHint");
  w.Bool(a.idempotent);
  w.Key("openWorldHint");
  w.Bool(a.open_world);
  w.Key("readOnlyHint");
  w.Bool(a.read_only);
  w.EndObject();
  w.Key("description");
  w.String(tool.description);
  w.Key("inputSchema");
  AppendInputSchema(w, tool.params);
  w.Key("name");
  w.String(tool.name);
  if (!tool.output_schema.empty()) {
    w.Key("outputSchema");
    // Written as it stands, so the schema must already be valid JSON.
    w.Raw(tool.output_schema);
  }
  if (!tool.title.empty()) {
    w.Key("title");
    w.String(tool.title);
  }
  w.EndObject();
}

}  // namespace quillix::mcp
