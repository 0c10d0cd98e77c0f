#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "lookup/lookup.h"
#include "render/lists.h"

namespace quillix::cli {

Status RunGroups(const Invocation& in) {
  FlagSet fs("groups");
  std::string* output = fs.String("output", std::string(render::ModeName(in.mode)), OutputHelp());
  if (auto st = fs.Parse(in.args); !st) return st;
  auto parsed = ParseOutputMode(*output);
  if (!parsed) return Fail(parsed.error());
  auto groups = lookup::Groups(*in.ctx, *in.store);
  if (!groups) return Fail(groups.error());
  std::string out;
  render::AppendGroups(*groups, *parsed, ColourWanted(), out);
  return WriteStdout(out);
}

}  // namespace quillix::cli
