// The in-memory orders of lookup results and the cut to the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/store.h"

namespace quillix::db {

// Non-overlapping occurrences of U+FFFD (the bytes EF BF BD).
std::size_t CountReplacementChars(std::string_view s);

// Fewer U+FFFD in the definition, then greater overlap count, then longer
// definition (bytes). Keeps the first `limit` entries when limit > 0.
void OrderByDefinitionQuality(std::vector<Entry>& entries, std::int64_t limit);

// Shorter headword (bytes), then fewer U+FFFD in the definition, then
// greater overlap count. Keeps the first `limit` entries when limit > 0.
void OrderByHeadwordLength(std::vector<Entry>& entries, std::int64_t limit);

// The LIMIT of one database's full-text statement: limit x 5 (at least 100)
// in the fast mode, limit x 12 (at least 300) in the ranked mode; the
// minimum when limit <= 0. Saturates instead of overflowing.
std::int64_t MeaningCandidates(std::int64_t limit, bool fast);

}  // namespace quillix::db
