// The options of the console: the global ones and each command's, declared
// in one place so that the commands and the option-parser fuzz target parse
// the very same sets. Each struct declares its options on the FlagSet it is
// given and holds the pointers to their values. groups and version take no
// options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/flags.h"
#include "lookup/lookup.h"
#include "render/output_mode.h"

namespace quillix::cli {

struct GlobalOptions {
  explicit GlobalOptions(FlagSet& fs);
  std::string* config;
  std::string* db;
  std::string* group;
  std::int64_t* limit;
  std::int64_t* timeout;
  std::string* output;
  std::string* source_prefix;
};

// exact, prefix and meaning; limit and output default to the global values.
// fast and ranking exist for meaning only (null otherwise).
struct LookupOptions {
  LookupOptions(FlagSet& fs, lookup::Kind kind, std::int64_t limit, render::OutputMode output);
  std::string* term;
  bool* fast = nullptr;
  bool* ranking = nullptr;
  std::int64_t* limit;
  std::string* output;
};

// suggest: limit and output default to the global values.
struct SuggestOptions {
  SuggestOptions(FlagSet& fs, std::int64_t limit, render::OutputMode output);
  std::string* term;
  std::int64_t* limit;
  std::string* output;
};

// gloss: the text (empty or "-": standard input); output defaults to the
// global value.
struct GlossOptions {
  GlossOptions(FlagSet& fs, render::OutputMode output);
  std::string* text;
  std::string* output;
};

struct ServeOptions {
  explicit ServeOptions(FlagSet& fs);
  std::string* host;
  std::int64_t* port;
};

struct McpOptions {
  explicit McpOptions(FlagSet& fs);
  std::string* name;
  std::string* version;
};

struct DownloadOptions {
  DownloadOptions(FlagSet& fs, std::string_view release_api);
  bool* list;
  std::string* name;
  std::string* out;
  bool* extract;
  std::string* release_api;
};

struct ImportOptions {
  explicit ImportOptions(FlagSet& fs);
  std::string* out;
  std::string* group;
  std::string* source;
  std::string* license;
  bool* force;
};

}  // namespace quillix::cli
