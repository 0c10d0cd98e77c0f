// The in-memory orders of lookup results, kept as rows stream in: only the
// best `limit` entries of all databases are held, and a row's text is copied
// only when the row is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/connection.h"
#include "db/entry.h"
#include "db/sqlite.h"

namespace quillix::db {

// Non-overlapping occurrences of U+FFFD (the bytes EF BF BD).
std::size_t CountReplacementChars(std::string_view s);

// The orders in which the rows of all databases are merged. Each database's
// statement chooses the rows that reach them by ORDER BY keys of its own,
// over the same columns (kExactOrder and PrefixOrderKeys in
// db/statements.cpp): a change to one order is a change to the other.
enum class EntryOrder {
  // Fewer U+FFFD in the definition, then greater overlap count, then longer
  // definition (bytes). Exact and meaning lookups.
  kDefinitionQuality,
  // Shorter headword (bytes), then fewer U+FFFD in the definition, then
  // greater overlap count. Prefix lookups.
  kHeadwordLength,
};

// The best `limit` entries of the rows offered, or all of them when
// limit <= 0. Entries equal in every key may come in any order.
class BestEntries {
 public:
  BestEntries(EntryOrder order, std::int64_t limit) : order_(order), limit_(limit) {}

  // Reads the current row of a lookup statement (the nine entry columns).
  // Every row is checked as if it were copied (a NULL column or an overlap
  // count that is not an integer fails), but only a row among the best so
  // far is copied, into the place of the one it pushes out.
  Status Offer(const sqlite::Statement& row, int db_index);
  // An entry the caller read, with the checks of Offer passed.
  void Offer(Entry entry);

  // The kept entries, best first.
  std::vector<Entry> Take();

 private:
  struct Keys {
    std::size_t replacements;
    std::size_t headword_len;
    std::size_t definition_len;
    std::int64_t overlap;
  };
  bool Better(const Keys& a, const Keys& b) const;
  // The place of an entry with these keys (a new one, or that of the entry
  // it pushes out), or nothing when it is not among the best.
  std::optional<std::size_t> Place(const Keys& keys);
  bool Full() const { return limit_ > 0 && static_cast<std::uint64_t>(limit_) <= entries_.size(); }

  EntryOrder order_;
  std::int64_t limit_;
  std::vector<Entry> entries_;
  std::vector<Keys> keys_;         // keys_[i] belongs to entries_[i]
  std::vector<std::size_t> heap_;  // indices, the worst kept entry on top (once full)
};

// Offers every row of one statement, run through `source` (a connection or
// a read transaction), to `best` as an entry of database `db_index`,
// counting them in `offered` if given. A row that cannot be read fails with
// "scan entry".
template <class Source>
Status OfferRows(Source& source, const Context& ctx, std::string_view sql, std::span<const sqlite::Arg> args,
                 BestEntries& best, std::size_t db_index, std::int64_t* offered = nullptr) {
  return RunQuery(source, ctx, "query entries", sql, args, [&](const sqlite::Statement& row) -> Status {
    if (Status read = best.Offer(row, static_cast<int>(db_index)); !read)
      return Wrap("scan entry", std::move(read.error()));
    if (offered) ++*offered;
    return {};
  });
}

// The LIMIT of one database's full-text statement: limit x 5 (at least 100)
// in the fast mode, limit x 12 (at least 300) in the ranked mode; the
// minimum when limit <= 0. Saturates instead of overflowing.
std::int64_t MeaningCandidates(std::int64_t limit, bool fast);

}  // namespace quillix::db
