// The duplicates of one entry, for the store tests.
#pragma once

#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/entry.h"
#include "db/store.h"

namespace quillix::db::testing {

// What Store::DuplicatesForEntries gives `entry` as a batch of one: its
// duplicates, or the error of its query.
Result<std::vector<DuplicateEntry>> DuplicatesForEntry(const Store& store, const Context& ctx,
                                                       std::string_view source_prefix, const Entry& entry);

}  // namespace quillix::db::testing
