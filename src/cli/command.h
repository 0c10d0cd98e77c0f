// The console commands as one table that Run walks: a command's word,
// whether it needs the dictionaries opened first, and its handler.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "render/output_mode.h"

namespace quillix::cli {

using Args = std::vector<std::string>;
using render::OutputMode;

// What the lookup commands get from the global options and the configuration.
struct LookupDefaults {
  std::string group;
  std::int64_t limit = 20;
  std::string source_prefix;  // trimmed; empty means no filter
  bool forms = true;          // dictionary forms and suggestions for a missed exact lookup
};

// Everything Run hands a command. The dictionary part is set only for
// commands that need a dictionary.
struct Invocation {
  const Args& args;  // the words after the command word
  OutputMode mode;   // the global --output
  // Cancelled by an interrupt or termination signal; for a command that
  // needs a dictionary it also carries the --timeout deadline.
  const Context* ctx = nullptr;
  // Cancelled by those signals only, without a deadline: for a command
  // that runs many lookups, each under a deadline of its own.
  const Context* stop = nullptr;
  int stop_fd = -1;  // readable once such a signal arrived (see StopSignals::fd)
  const db::Store* store = nullptr;
  LookupDefaults defaults;
  std::chrono::nanoseconds timeout{};  // the global --timeout (see TimeoutFromSeconds)
};

enum class Needs {
  kNothing,  // runs before the configuration is read (help, version, download, import)
  // Run after the configuration is read and the store opened:
  kDictionary,              // one lookup, then the process ends
  kDictionaryUntilStopped,  // lookups until stopped (serve, mcp)
};

struct Command {
  std::string_view word;
  Needs needs;
  Status (*run)(const Invocation&);
};

// The command of a word, or null.
const Command* FindCommand(std::string_view word);

}  // namespace quillix::cli
