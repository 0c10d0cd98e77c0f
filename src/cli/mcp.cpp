// The mcp command: the dictionary's lookups as tools of an MCP server on
// standard input and output.
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/mcp_tools.h"
#include "mcp/server.h"

namespace quillix::cli {

Status RunMcp(const Invocation& in) {
  FlagSet fs("mcp", stderr);  // standard output carries only protocol messages
  const std::string* name = fs.String("name", "quillix", "MCP server name");
  const std::string* version = fs.String("version", "0.1.0", "MCP server version");
  if (auto st = fs.Parse(in.args); !st) return st;
  mcp::Server server(*name, *version);
  RegisterMcpTools(server, *in.store, in.defaults, in.timeout);
  return mcp::ServeStdio(server);
}

}  // namespace quillix::cli
