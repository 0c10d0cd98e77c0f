// The mcp command: the dictionary's lookups as tools of an MCP server on
// standard input and output.
#include "cli/commands.h"
#include "cli/mcp_tools.h"
#include "cli/option_sets.h"
#include "mcp/server.h"

namespace quillix::cli {

Status RunMcp(const Invocation& in) {
  // Standard output carries only protocol messages.
  auto parsed = ParseOptions(in.op, in.args, in.defaults, stderr);
  if (!parsed) return Fail(std::move(parsed.error()));
  const auto server = ToolServer(*in.service, in.defaults, &parsed->values);
  return mcp::ServeStdio(*server, in.stop_fd);
}

}  // namespace quillix::cli
