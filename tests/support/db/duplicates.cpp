/*
 * Wraps one entry in a batch of one, runs the store's batch query and unwraps the only result.
 */
#include "support/db/duplicates.h"

#include <utility>

namespace quillix::db::testing {

Result<std::vector<DuplicateEntry>> DuplicatesForEntry(const Store& store, const Context& ctx,
                                                       std::string_view source_prefix, const Entry& entry) {
  const Entry* entries[] = {&entry};
  Store::DuplicateBatch batch = store.DuplicatesForEntries(ctx, source_prefix, entries);
  // Checked first, because found[0] is read without a size check.
  if (batch.error) return Fail(std::move(*batch.error));
  return std::move(batch.found[0]);
}

}  // namespace quillix::db::testing
