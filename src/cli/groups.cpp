#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "lookup/lookup.h"
#include "render/json_writer.h"
#include "render/xml_writer.h"

namespace quillix::cli {

namespace {

void AppendGroups(const std::vector<std::string>& groups, OutputMode mode, std::string& out) {
  switch (mode) {
    case OutputMode::kRich:
      out += "\x1b[1;36m📚 Dictionary Groups (" + std::to_string(groups.size()) + ")\x1b[0m\n";
      for (const auto& g : groups) out += g + "\n";
      break;
    case OutputMode::kPlain:
      for (const auto& g : groups) out += g + "\n";
      break;
    case OutputMode::kMd:
      out += "# Dictionary Groups\n\n";
      for (const auto& g : groups) out += "- `" + g + "`\n";
      break;
    case OutputMode::kJson: {
      render::JsonWriter w(out, {.indent = "  ", .escape_html = false});
      w.BeginArray();
      for (const auto& g : groups) w.String(g);
      w.EndArray();
      out += "\n";
      break;
    }
    case OutputMode::kXml: {
      render::XmlWriter w(out);
      w.Start("groups");
      for (const auto& g : groups) w.TextElement("group", g);
      w.End();
      out += "\n";
      break;
    }
  }
}

}  // namespace

Status RunGroups(const Invocation& in) {
  FlagSet fs("groups");
  std::string* output = fs.String("output", std::string(render::ModeName(in.mode)), OutputHelp());
  if (auto st = fs.Parse(in.args); !st) return st;
  auto parsed = ParseOutputMode(*output);
  if (!parsed) return Fail(parsed.error());
  auto groups = lookup::Groups(*in.ctx, *in.store);
  if (!groups) return Fail(groups.error());
  std::string out;
  AppendGroups(*groups, *parsed, out);
  Status written = WriteStdout(out);
  if (*parsed == OutputMode::kJson) return written;
  return {};  // write failures of the other modes are not reported
}

}  // namespace quillix::cli
