#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/mcp_tools.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "lookup/headword_index.h"
#include "mcp/server.h"
#include "rest/api.h"
#include "rest/server.h"
#include "rest/store_backend.h"
#include "version.h"

namespace quillix::cli {

// Serves the REST API, the page and MCP (at /mcp, the tools of `mcp`) until
// the listener fails or a stop signal arrives. Option messages go to
// standard error; the banner is printed before the address is bound.
Status RunServe(const Invocation& in) {
  FlagSet fs("serve", stderr);
  const ServeOptions opt(fs);
  const std::string* host = opt.host;
  const std::int64_t* port = opt.port;
  if (auto st = fs.Parse(in.args); !st) return st;
  if (*port <= 0) return Fail("serve requires a positive --port");

  const std::string address = std::string(utf8::TrimSpace(*host)) + ":" + std::to_string(*port);
  (void)WriteStdout("quillix REST API listening on http://" + address + "\n");
  std::fflush(stdout);

  forms::Forms forms;
  if (in.defaults.forms) forms.LoadInBackground();
  lookup::HeadwordIndex headwords(*in.store);
  headwords.BuildInBackground();
  const rest::StoreBackend backend(*in.store, in.defaults.forms ? &forms : nullptr, &headwords);
  const rest::Api api(backend, {.group = in.defaults.group,
                                .limit = in.defaults.limit,
                                .timeout = in.timeout,
                                .source_prefix = in.defaults.source_prefix});
  mcp::Server tools("quillix", std::string(kVersion));
  RegisterMcpTools(tools, *in.store, in.defaults.forms ? &forms : nullptr, &headwords, in.defaults,
                   in.timeout);
  auto server = rest::Server::Listen(
      address, api, {.mcp = &tools, .mcp_http = {.listen_host = std::string(utf8::TrimSpace(*host))}});
  if (!server) return Fail(server.error());
  return (*server)->Serve(in.stop_fd);
}

}  // namespace quillix::cli
