// The operations of the table offered on MCP (ops/operations.h) as tools:
// their listings and argument readers come from the rows.
#pragma once

#include <memory>

#include "mcp/server.h"
#include "ops/args.h"
#include "service/service.h"

namespace quillix::cli {

// Defines the tools and registers each with its handler. The handlers keep
// the service and the defaults for the life of the server; each call runs
// under a deadline of its own (the default timeout unless the call asks for
// one).
void RegisterMcpTools(mcp::Server& server, const service::Service& service, const ops::RunDefaults& defaults);

// Tells `server` the instructions for the dictionaries `service` has open
// now (their groups among them); again after a reload.
void SetMcpInstructions(const mcp::Server& server, const service::Service& service,
                        const ops::RunDefaults& defaults);

// The tool server of `mcp` and of serve's /mcp, one setup for both: the
// service serving from now on, the server named by the values of the mcp
// row's name and version (the options of `mcp`; null: their defaults) and
// given the tools.
std::unique_ptr<mcp::Server> ToolServer(service::Service& service, const ops::RunDefaults& defaults,
                                        const ops::Args* names = nullptr);

}  // namespace quillix::cli
