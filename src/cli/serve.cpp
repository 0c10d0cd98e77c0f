#include <cstdio>
#include <string>

#include "base/controls.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/mcp_tools.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "mcp/server.h"
#include "rest/api.h"
#include "rest/server.h"
#include "rest/store_backend.h"

namespace quillix::cli {

// Serves the REST API, the page and MCP (at /mcp, the tools of `mcp`) until
// the listener fails or a stop signal arrives. Option messages go to
// standard error; the banner is printed before the address is bound.
Status RunServe(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults, stderr);
  if (!parsed) return Fail(std::move(parsed.error()));
  const std::string host(utf8::TrimSpace(parsed->values.Text("host")));
  const std::string address = host + ":" + std::to_string(parsed->values.Int("port"));
  (void)WriteStdout("quillix REST API listening on http://" + address + "\n");
  std::fflush(stdout);

  const auto tools = ToolServer(*in.service, in.defaults);
  const rest::StoreBackend backend(*in.service);
  const rest::Api api(backend, in.defaults);
  auto server = rest::Server::Listen(address, api, {.mcp = tools.get(), .mcp_http = {.listen_host = host}});
  if (!server) return Fail(server.error());
  // A hang-up opens the dictionaries again; the answer to it is one line.
  service::Service& service = *in.service;
  const mcp::Server& mcp_tools = *tools;
  const ops::RunDefaults& defaults = in.defaults;
  return (*server)->Serve(in.stop_fd, in.reload_fd, [&service, &mcp_tools, &defaults] {
    auto files = service.Reload();
    if (!files) {
      std::fprintf(stderr, "quillix: reload failed, still serving the dictionaries opened before: %s\n",
                   controls::TerminalSafe(files.error().message(), controls::Keep::kNothing).c_str());
      return;
    }
    SetMcpInstructions(mcp_tools, service, defaults);  // the groups now open
    std::printf("quillix REST API reloaded the dictionaries: %zu database file%s\n", *files,
                *files == 1 ? "" : "s");
    std::fflush(stdout);
  });
}

}  // namespace quillix::cli
