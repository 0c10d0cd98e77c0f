/*
 * Holds the usage text as a compile-time constant, which Run prints when it gets no command word
 * and Dispatch appends to the error for an unknown one. The static assertions tie the text to
 * constants defined elsewhere, so a change to the mode list or the default timeout stops the build
 * until the text follows.
 */
#pragma once

#include <string_view>

#include "ops/defaults.h"
#include "render/output_mode.h"

namespace quillix::cli {

// A raw string, so line breaks and column spacing are printed as typed. The text starts right
// after the opening parenthesis to avoid a leading blank line, and it ends with its own newline.
inline constexpr std::string_view kUsage =
    R"(quillix - offline dictionary lookup

Usage:
  quillix [global-options] <command> [command-options]

Commands:
  groups                         List available dictionary groups
  download                       Download dictionary ZIP from latest release
  exact    --term <text>         Exact headword lookup
  prefix   --term <text>         Prefix lookup
  meaning  --query <text>        Meaning/full-text lookup (FTS5)
  serve                          Run REST API server
  mcp                            Run MCP server over stdio

Global options:
  --config <path>                INI config file path (default: config.ini or QUILLIX_CONFIG)
  --db <path>                    SQLite DB file or directory path (or QUILLIX_DB_PATH)
  --group <id>                   Dictionary group (default from config)
  --limit <n>                    Max results (default from config)
  --timeout <seconds>            Query timeout in seconds (default: 60)
  --output <mode>                Output: rich|plain|md|json|xml
  --source-prefix <prefix>       Filter by source_dict prefix (example: lingoes)

Examples:
  quillix groups
  quillix --output plain groups
  quillix --group ko-en exact --term 사전
  quillix --group en-ko prefix --term dict
  quillix --group ko-en meaning --query "dictionary"
  quillix --group ko-en meaning --query "dictionary" --ranking
  quillix --source-prefix lingoes --group ko-en exact --term 가게
  quillix mcp --name quillix --version 0.1.0
)";

// The usage lists the output modes as they are defined, and names the
// built-in timeout.
static_assert(kUsage.find(render::kOutputModeList) != std::string_view::npos);
// Both halves are needed: a default of 90 s fails the first, a reworded timeout line the second.
static_assert(ops::kDefaultTimeout == std::chrono::seconds(60) &&
              kUsage.find("Query timeout in seconds (default: 60)") != std::string_view::npos);

}  // namespace quillix::cli
