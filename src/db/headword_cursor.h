// The two ways a database hands out a group's normalised headwords: seeks
// and steps through the (dictionary_group_id, normalized_headword) index, or
// one scan of the group where no index serves the seeks.
#pragma once

#include <memory>
#include <string_view>

#include "base/context.h"
#include "db/connection.h"
#include "db/store.h"

namespace quillix::db {

// A cursor over the headwords of `group`, reading through `tx`; `ctx` and
// `tx` must outlive it. `indexed`: the database's index serves the seeks
// (GroupIndexSupport::headword_seeks).
std::unique_ptr<HeadwordCursor> OpenHeadwordCursor(ReadTransaction& tx, const Context& ctx,
                                                   std::string_view group, bool indexed);

}  // namespace quillix::db
