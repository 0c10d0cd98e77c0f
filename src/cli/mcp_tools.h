// The dictionary's lookups as MCP tools: groups, exact, prefix, meaning and
// suggest.
#pragma once

#include <chrono>

#include "cli/command.h"
#include "db/store.h"
#include "forms/forms.h"
#include "mcp/server.h"

namespace quillix::cli {

// Defines the tools and registers each with its handler. The handlers keep
// the store, the dictionary forms (null: none; still loading: none yet) and
// the defaults for the life of the server; each call runs under a deadline
// of its own (`timeout` unless the call asks for one).
void RegisterMcpTools(mcp::Server& server, const db::Store& store, const forms::Forms* forms,
                      const LookupDefaults& defaults, std::chrono::nanoseconds timeout);

}  // namespace quillix::cli
