// The dictionary's lookups as MCP tools: groups, exact, prefix, meaning and
// suggest.
#pragma once

#include <chrono>

#include "cli/command.h"
#include "db/store.h"
#include "forms/forms.h"
#include "lookup/suggest.h"
#include "mcp/server.h"

namespace quillix::cli {

// Defines the tools and registers each with its handler. The handlers keep
// the store, the dictionary forms (null: none; still loading: none yet), the
// headwords in memory (null or not built yet: near misses are walked in the
// databases) and the defaults for the life of the server; each call runs
// under a deadline of its own (`timeout` unless the call asks for one).
void RegisterMcpTools(mcp::Server& server, const db::Store& store, const forms::Forms* forms,
                      const lookup::HeadwordIndex* headwords, const LookupDefaults& defaults,
                      std::chrono::nanoseconds timeout);

}  // namespace quillix::cli
