/*
 * Prints the dictionary groups that the service reports. The answer is built whole in a string
 * before it is written, so a failed query puts nothing on standard output.
 */
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "render/lists.h"

namespace quillix::cli {

Status RunGroups(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const OutputMode mode = *ParseOutputMode(parsed->values.Text("output"));
  auto groups = in.service->Groups(*in.ctx);
  if (!groups) return Fail(groups.error());
  std::string out;
  render::AppendGroups(*groups, mode, ColourWanted(), out);
  return WriteStdout(out);
}

}  // namespace quillix::cli
