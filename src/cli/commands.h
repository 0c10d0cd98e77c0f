// The console commands dispatched by Run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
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
};

Status RunGroups(const Context& ctx, const db::Store& store, const Args& args, OutputMode mode);
Status RunExact(const Context& ctx, const db::Store& store, const LookupDefaults& d, const Args& args,
                OutputMode mode);
Status RunPrefix(const Context& ctx, const db::Store& store, const LookupDefaults& d, const Args& args,
                 OutputMode mode);
Status RunMeaning(const Context& ctx, const db::Store& store, const LookupDefaults& d, const Args& args,
                  OutputMode mode);
Status RunDownload(const Args& args, OutputMode mode);

// --timeout seconds as a duration: 60 s when 0 or negative, clamped so that
// huge values never overflow.
std::chrono::nanoseconds TimeoutFromSeconds(std::int64_t seconds);

}  // namespace quillix::cli
