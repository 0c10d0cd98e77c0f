// The operations of the table offered on MCP (ops/operations.h) as tools:
// their listings and argument readers come from the rows.
#pragma once

#include "mcp/server.h"
#include "ops/args.h"
#include "service/service.h"

namespace quillix::cli {

// Defines the tools and registers each with its handler. The handlers keep
// the service and the defaults for the life of the server; each call runs
// under a deadline of its own (the default timeout unless the call asks for
// one).
void RegisterMcpTools(mcp::Server& server, const service::Service& service, const ops::RunDefaults& defaults);

}  // namespace quillix::cli
