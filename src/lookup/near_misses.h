// NearMisses (suggest.h) with a count of the work it did, for benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "lookup/suggest.h"

namespace quillix::lookup {

struct NearMissWork {
  std::size_t headwords = 0;  // headwords read and compared
  std::size_t seeks = 0;      // index seeks among those reads
};

// NearMisses of suggest.h; adds its work to `work` when not null.
Result<std::vector<Suggestion>> NearMisses(const Context& ctx, const db::Store& store, std::string_view group,
                                           std::string_view normalized_term, std::int64_t limit,
                                           std::string_view source_prefix, NearMissWork* work);

}  // namespace quillix::lookup
