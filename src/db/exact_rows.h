// Exact lookups without SQLite's top-N sort. ExactSql orders a database's
// matches and keeps the first `limit`, which makes SQLite build a temporary
// B-tree (a pager and a page cache of its own) for every statement, even
// for the one or two rows most headwords have. Where the database's plan
// allows it, the matches are read unordered instead, and as long as there
// are no more of them than the limit (then ExactSql keeps them all) they are
// put in ExactSql's order here: the same rows, offered in the same order.
// More matches, or a row whose keys SQLite would compare otherwise than by
// integer and character count, and the database is read with ExactSql.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "db/connection.h"
#include "db/entry_order.h"

namespace quillix::db {

// Whether a database's plan for ExactSql reads the same index search as the
// unordered statement and sorts all of its rows afterwards (so that rows
// equal in the sort keys keep the search's order). Read on first use and
// kept; a check that could not read the file is made again next time.
// Thread safe.
class ExactPlanCheck {
 public:
  bool Usable(const Context& ctx, Connection& conn, bool filtered);

 private:
  static constexpr int kUnknown = 0, kUsable = 1, kUnusable = 2;
  std::atomic<int> state_[2] = {kUnknown, kUnknown};  // by filtered
};

// SQLite's length() of a TEXT value: its characters up to the first NUL,
// where a byte from 0xC0 up takes the continuation bytes after it along.
std::size_t SqliteTextLength(std::string_view text);

// Offers the rows of ExactSql(args) on the database `db_index` of `conn` to
// `best`, reading them unordered where `check` allows it. `args` are
// ExactSql's: group, term, [source pattern], limit.
Status OfferExactRows(Connection& conn, ExactPlanCheck& check, const Context& ctx,
                      std::span<const sqlite::Arg> args, bool filtered, BestEntries& best,
                      std::size_t db_index);

}  // namespace quillix::db
