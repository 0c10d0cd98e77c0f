// NearMisses (suggest.h) over the headwords held in memory, and with a count
// of the work it did, for benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "lookup/headword_index.h"
#include "lookup/suggest.h"

namespace quillix::lookup {

// Longer terms are no typing slips worth a walk.
inline constexpr std::size_t kMaxNearMissTermBytes = 256;
// No key within reach of such a term is longer: it has at most two units
// more, and a unit takes at most four bytes.
inline constexpr std::size_t kMaxNearMissKeyBytes = 4 * (kMaxNearMissTermBytes + 2);

struct NearMissWork {
  std::size_t headwords = 0;  // headwords read and compared
  std::size_t seeks = 0;      // index seeks among those reads
};

// NearMisses of suggest.h, walking the group's keys in `index` once they are
// there for the databases unchanged since (the others, or all without them,
// in their files); adds its work to `work` when not null.
Result<std::vector<Suggestion>> NearMisses(const Context& ctx, const db::Store& store, std::string_view group,
                                           std::string_view normalized_term, std::int64_t limit,
                                           std::string_view source_prefix, const HeadwordIndex* index,
                                           NearMissWork* work);

}  // namespace quillix::lookup
