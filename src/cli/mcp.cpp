// The mcp command: the dictionary's lookups as tools of an MCP server on
// standard input and output.
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/mcp_tools.h"
#include "cli/option_sets.h"
#include "forms/forms.h"
#include "lookup/headword_index.h"
#include "mcp/server.h"

namespace quillix::cli {

Status RunMcp(const Invocation& in) {
  FlagSet fs("mcp", stderr);  // standard output carries only protocol messages
  const McpOptions opt(fs);
  if (auto st = fs.Parse(in.args); !st) return st;
  // Declared before the server, whose calls use them until it stops.
  forms::Forms forms;
  if (in.defaults.forms) forms.Load();  // forms from the first request on
  lookup::HeadwordIndex headwords(*in.store);
  headwords.BuildInBackground();
  mcp::Server server(*opt.name, *opt.version);
  RegisterMcpTools(server, *in.store, in.defaults.forms ? &forms : nullptr, &headwords, in.defaults,
                   in.timeout);
  return mcp::ServeStdio(server, in.stop_fd);
}

}  // namespace quillix::cli
