/*
 * Lists the dictionary groups in the output mode asked for. RunGroups settles the mode, queries
 * the store and passes the ids to AppendGroups, which renders them into one string; the line-based
 * modes share AppendLines, while JSON and XML go through their writers.
 */
#include <string>
#include <vector>

#include "base/controls.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "lookup/lookup.h"
#include "render/json_writer.h"
#include "render/xml_writer.h"

namespace quillix::cli {

namespace {

// One line per group id, its control characters replaced (the terminal
// styles and Markdown are read on a terminal).
void AppendLines(const std::vector<std::string>& groups, std::string_view before, std::string_view after,
                 std::string& out) {
  for (const auto& g : groups) {
    out.append(before);
    utf8::AppendTerminalSafe(out, g);
    out.append(after).append("\n");
  }
}

void AppendGroups(const std::vector<std::string>& groups, OutputMode mode, bool colour, std::string& out) {
  const std::string header = "📚 Dictionary Groups (" + std::to_string(groups.size()) + ")";
  switch (mode) {
    case OutputMode::kRich:
      // Colour affects this header alone; the ids below it carry no style.
      out += colour ? "\x1b[1;36m" + header + "\x1b[0m\n" : header + "\n";
      AppendLines(groups, "", "", out);
      break;
    case OutputMode::kPlain:
      AppendLines(groups, "", "", out);
      break;
    case OutputMode::kMd:
      out += "# Dictionary Groups\n\n";
      AppendLines(groups, "- `", "`", out);
      break;
    case OutputMode::kJson: {
      // The ids reach the JSON and XML writers as they are, without the replacement of control
      // characters that AppendLines makes.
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
  // The global mode is the default, so an --output after the command word overrides it.
  std::string* output = fs.String("output", std::string(render::ModeName(in.mode)), OutputHelp());
  if (auto st = fs.Parse(in.args); !st) return st;
  // Checked before the query, so a bad mode fails without touching the store.
  auto parsed = ParseOutputMode(*output);
  if (!parsed) return Fail(parsed.error());
  auto groups = lookup::Groups(*in.ctx, *in.store);
  if (!groups) return Fail(groups.error());
  // Output is collected first, so a failed query prints nothing to standard output.
  std::string out;
  AppendGroups(*groups, *parsed, ColourWanted(), out);
  return WriteStdout(out);
}

}  // namespace quillix::cli
