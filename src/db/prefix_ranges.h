// The prefix lookup over index ranges: all of it lives here (the spellings,
// the check of a database, the statements and the reading), and the store
// runs it in place of PrefixSql (db/statements.h) wherever the check allows.
//
// The statement
//   normalized_headword LIKE term || '%'
// cannot use the (group, normalized_headword) index, because SQLite's LIKE
// folds ASCII letters while the index orders bytes. Every headword the LIKE
// can match starts with one of the spellings of the term's literal start
// (the characters before its first wildcard) that differ only in the case of
// ASCII letters, so scanning the byte ranges of those spellings, and keeping
// the LIKE as the filter, finds exactly the rows the statement finds.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/connection.h"

namespace quillix::db {

class BestEntries;  // db/entry_order.h

// At most this many spellings (2 per ASCII letter taken): longer literal
// starts are cut to the letters that fit, which widens the ranges but keeps
// them few.
inline constexpr std::size_t kMaxPrefixSpellings = 16;

// The byte prefixes whose ranges hold every match of `term` || '%', or
// nothing when that cannot be shown: the term is not valid UTF-8, starts with
// a wildcard or is empty, or its first character already needs more
// spellings than allowed. The spellings are distinct and none is a prefix of
// another, so their ranges do not overlap.
//
// What the ranges rely on, and the caller checks per database: LIKE folds
// ASCII letters only (not case-sensitive, no other folding), headwords are
// compared as UTF-8 bytes (BINARY collation, UTF-8 database, TEXT affinity
// so that no number is stored), and stored headwords are valid UTF-8.
std::optional<std::vector<std::string>> PrefixSpellings(std::string_view term,
                                                        std::size_t max_spellings = kMaxPrefixSpellings);

// Whether every headword in the ranges of `spellings` (those of `term`)
// matches term || '%', so that the ranges need no LIKE: the spellings hold
// the whole term, which has no wildcard and was not cut. Relies on what the
// ranges rely on (below).
bool RangesMatchOnlyTheTerm(std::string_view term, const std::vector<std::string>& spellings);

// What a database allows for the ranges, read once per connection.
struct PrefixRangeSupport {
  // LIKE folds exactly the ASCII letters, normalized_headword of `entries`
  // has TEXT affinity and BINARY collation in a UTF-8 database, and
  // `entries` is a rowid table.
  bool usable = false;
  // Whether the answer was read; false when a query failed (a broken,
  // locked or vanished file), so that it is asked again later.
  bool known = false;
  // SQLITE_LIMIT_LIKE_PATTERN_LENGTH: a longer pattern makes every LIKE
  // fail, which the ranges would hide when they hold no row.
  std::size_t max_pattern_bytes = 0;
};

// Reads the support of the database behind `db`; any failure to tell makes
// the ranges unusable.
PrefixRangeSupport ReadPrefixRangeSupport(sqlite3* db);

// A matching row and its headword length (NULL for a NULL headword).
struct RowLength {
  std::int64_t rowid;
  std::optional<std::int64_t> length;
};

// Sorted distinct rowids, split into those that stand alone and the
// stretches of consecutive ones, as [first, last]: a stretch is read in one
// pass over the table, a rowid alone by one seek (a pass would read one row
// more).
struct RowidStretches {
  std::vector<std::int64_t> alone;
  std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
};
RowidStretches SplitIntoStretches(std::span<const std::int64_t> sorted_ids);

// The rowids, in the given order, of the rows that ORDER BY length ...
// LIMIT `limit` can return: when more than `limit` rows, those whose length
// is NULL (sorted first) or at most the limit-th smallest.
std::vector<std::int64_t> WithinLengthCutoff(std::vector<RowLength> rows, std::size_t limit);

// Texts as the JSON array of strings that json_each reads (the headwords
// of ExactOfEachSql).
std::string StringsJson(const std::vector<std::string>& texts);

// A headword length within which, judged by the lengths of the matches'
// normalized headwords, the rows that can make `limit` are likely to lie:
// the limit-th smallest of those lengths (the largest when fewer). Only a
// guess: a headword may be longer than its normalized form.
std::int64_t LikelyLengthBound(std::vector<std::int64_t> normalized_lengths, std::size_t limit);

// The support of one database, read on its first use and kept; a check
// that could not read the file is made again next time, so that a file
// restored in place gets its ranges back. Thread safe.
class PrefixRangeCheck {
 public:
  // Whether the ranges give the rows of PrefixSql on the database of `conn`
  // for LIKE patterns of up to `pattern_bytes` bytes. A failed wait for the
  // connection gives false: the plain statement then reports the failure.
  bool Usable(const Context& ctx, Connection& conn, std::size_t pattern_bytes);

 private:
  static constexpr int kUnknown = 0, kUsable = 1, kUnusable = 2;
  std::atomic<int> state_{kUnknown};
  std::atomic<std::size_t> max_pattern_bytes_{0};
};

// One prefix lookup over the index ranges of its term's spellings, for
// every database where PrefixRangeCheck allows it: it gives what PrefixSql
// gives there, in three steps within one read transaction. First the
// rowids of the matches, with the lengths of their normalized headwords,
// from the ranges (a short statement per spelling); then, in PrefixSql's
// order and limit, the rows whole of those matches whose headword length
// lies in a window; and only where that may leave out rows the limit can
// choose, the headword length of each match, by which only the rows that
// can make the limit are read whole.
class PrefixRangeLookup {
 public:
  // Nothing when the term has no ranges (PrefixSpellings) or the limit is
  // 0, which the plain statement answers at once. `term` is trimmed, and
  // `source_pattern` is the LIKE pattern of the source prefix, if any; both
  // views must outlive the lookup.
  static std::optional<PrefixRangeLookup> For(std::string_view group, std::string_view term,
                                              std::int64_t limit, std::optional<std::string> source_pattern);

  // The longest LIKE pattern the plain statement would run. It must stay
  // within the database's limit, or the ranges could hide the error every
  // row of the group would give.
  std::size_t pattern_bytes() const;

  // Offers the rows of PrefixSql on the database of `conn` (database
  // `db_index` of the store) to `best`.
  Status Read(Connection& conn, const Context& ctx, BestEntries& best, std::size_t db_index) const;

 private:
  struct Steps;  // the steps of Read, on one read transaction

  PrefixRangeLookup(std::string_view group, std::string_view term, std::vector<std::string> spellings,
                    std::optional<std::string> source_pattern, std::int64_t limit);

  std::string_view group_, term_;
  std::vector<std::string> spellings_;
  bool ranges_match_only_term_;
  std::optional<std::string> source_pattern_;
  std::int64_t limit_;  // not 0
};

}  // namespace quillix::db
