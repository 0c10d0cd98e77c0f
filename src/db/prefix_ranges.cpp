#include "db/prefix_ranges.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <string>

#include "base/json_string.h"
#include "base/utf8.h"
#include "db/entry_order.h"
#include "db/sqlite.h"
#include "db/statements.h"

namespace quillix::db {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The literal start: the bytes before the first LIKE wildcard or NUL (where
// SQLite stops reading the pattern), cut before U+FFFD, U+FFFE and U+FFFF,
// which LIKE reads alike (all three as U+FFFD) although their bytes differ.
// Nothing when the term is not valid UTF-8.
std::optional<std::string_view> LiteralStart(std::string_view term) {
  std::size_t end = term.size();
  for (std::size_t i = 0; i < term.size();) {
    const utf8::Decoded d = utf8::DecodeAt(term, i);
    const bool valid = d.cp != utf8::kReplacement || term.substr(i, d.size) == "\xEF\xBF\xBD";
    if (!valid) return std::nullopt;
    const bool stop = d.cp == '%' || d.cp == '_' || d.cp == 0 || (d.cp >= 0xFFFD && d.cp <= 0xFFFF);
    if (stop && end == term.size()) end = i;
    i += d.size;
  }
  return term.substr(0, end);
}

enum class LikeFolding { kUnknown, kAsciiOnly, kOther };

// Whether LIKE folds exactly the ASCII letters: ASCII letters fold both
// ways, a Latin-1 letter and U+FFFD variants do not (a case-sensitive or a
// Unicode-aware LIKE fails here). That is the library's behaviour, the same
// on every connection of this program (none sets case_sensitive_like or
// defines a like() of its own), so it is asked once per process; a query
// that fails (on a broken file) is asked again.
LikeFolding ReadLikeFolding(sqlite3* db) {
  static std::atomic<LikeFolding> known{LikeFolding::kUnknown};
  if (const LikeFolding f = known.load(std::memory_order_relaxed); f != LikeFolding::kUnknown) return f;
  std::vector<std::string> like;
  if (!sqlite::FirstRowText(db,
                            "SELECT 'a' LIKE 'A', 'Z' LIKE 'z', 'ä' LIKE 'Ä', 'a' LIKE 'b', '@' LIKE '`', "
                            "'[' LIKE '{'",
                            like))
    return LikeFolding::kUnknown;
  const LikeFolding f = like == std::vector<std::string>{"1", "1", "0", "0", "0", "0"}
                            ? LikeFolding::kAsciiOnly
                            : LikeFolding::kOther;
  known.store(f, std::memory_order_relaxed);
  return f;
}

}  // namespace

PrefixRangeSupport ReadPrefixRangeSupport(sqlite3* db) {
  PrefixRangeSupport support;
  const char* declared = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", "entries", "normalized_headword", &declared, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK)
    return support;
  support.known = true;
  if (!sqlite::HasTextAffinity(declared ? declared : "") ||
      sqlite3_stricmp(collation ? collation : "", "BINARY") != 0)
    return support;
  // The rows of the matches are read by rowid: `entries` must have one.
  int primary_key = 0;
  if (sqlite3_table_column_metadata(db, "main", "entries", "rowid", &declared, nullptr, nullptr, &primary_key,
                                    nullptr) != SQLITE_OK ||
      !primary_key || sqlite3_stricmp(declared ? declared : "", "INTEGER") != 0)
    return support;
  std::vector<std::string> encoding;
  const LikeFolding folding = ReadLikeFolding(db);
  if (folding == LikeFolding::kUnknown || !sqlite::FirstRowText(db, "PRAGMA main.encoding", encoding)) {
    support.known = false;
    return support;
  }
  if (folding != LikeFolding::kAsciiOnly || encoding != std::vector<std::string>{"UTF-8"}) return support;
  support.max_pattern_bytes =
      static_cast<std::size_t>(std::max(0, sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)));
  support.usable = true;
  return support;
}

std::optional<std::vector<std::string>> PrefixSpellings(std::string_view term, std::size_t max_spellings) {
  const auto literal = LiteralStart(term);
  if (!literal || literal->empty()) return std::nullopt;
  std::vector<std::string> spellings{""};
  for (std::size_t i = 0; i < literal->size();) {
    const std::size_t size = utf8::DecodeAt(*literal, i).size;
    const auto c = static_cast<unsigned char>((*literal)[i]);
    const bool letter = IsAsciiLetter(c);
    if (letter && spellings.size() * 2 > max_spellings) break;
    const std::size_t count = spellings.size();
    for (std::size_t k = 0; k < count; ++k) {
      if (letter) spellings.push_back(spellings[k] + static_cast<char>(c ^ 0x20));
      spellings[k].append(literal->substr(i, size));
    }
    i += size;
  }
  if (spellings.front().empty()) return std::nullopt;
  return spellings;
}

bool RangesMatchOnlyTheTerm(std::string_view term, const std::vector<std::string>& spellings) {
  return !spellings.empty() && spellings.front().size() == term.size();
}

RowidStretches SplitIntoStretches(std::span<const std::int64_t> sorted_ids) {
  RowidStretches out;
  for (std::size_t i = 0; i < sorted_ids.size();) {
    std::size_t j = i;
    while (j + 1 < sorted_ids.size() && sorted_ids[j + 1] - 1 == sorted_ids[j]) ++j;  // no overflow: ids grow
    if (j == i)
      out.alone.push_back(sorted_ids[i]);
    else
      out.stretches.emplace_back(sorted_ids[i], sorted_ids[j]);
    i = j + 1;
  }
  return out;
}

std::vector<std::int64_t> WithinLengthCutoff(std::vector<RowLength> rows, std::size_t limit) {
  std::vector<std::int64_t> ids;
  if (limit == 0 || rows.size() <= limit) {
    for (const RowLength& r : rows) ids.push_back(r.rowid);
    return ids;
  }
  // std::optional orders nothing first, as SQL orders NULL.
  std::vector<std::optional<std::int64_t>> lengths;
  for (const RowLength& r : rows) lengths.push_back(r.length);
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(limit - 1), lengths.end());
  const std::optional<std::int64_t> cutoff = lengths[limit - 1];
  for (const RowLength& r : rows)
    if (!r.length || (cutoff && *r.length <= *cutoff)) ids.push_back(r.rowid);
  return ids;
}

std::string StringsJson(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (const std::string& s : texts) {
    if (json.size() > 1) json += ',';
    AppendJsonString(json, s, /*escape_html=*/false);
  }
  return json += ']';
}

std::int64_t LikelyLengthBound(std::vector<std::int64_t> normalized_lengths, std::size_t limit) {
  if (normalized_lengths.empty()) return 0;
  const std::size_t k = std::min(normalized_lengths.size(), std::max<std::size_t>(limit, 1)) - 1;
  std::nth_element(normalized_lengths.begin(), normalized_lengths.begin() + static_cast<std::ptrdiff_t>(k),
                   normalized_lengths.end());
  return normalized_lengths[k];
}

bool PrefixRangeCheck::Usable(const Context& ctx, Connection& conn, std::size_t pattern_bytes) {
  if (state_.load(std::memory_order_acquire) == kUnknown) {
    PrefixRangeSupport support;
    if (!conn.Use(ctx, [&](sqlite3* h) { support = ReadPrefixRangeSupport(h); })) return false;
    if (!support.known) return false;
    max_pattern_bytes_.store(support.max_pattern_bytes, std::memory_order_relaxed);
    state_.store(support.usable ? kUsable : kUnusable, std::memory_order_release);
  }
  return state_.load(std::memory_order_acquire) == kUsable &&
         pattern_bytes <= max_pattern_bytes_.load(std::memory_order_relaxed);
}

namespace {

// The rowids and normalized headword lengths of the matches, read from the
// index alone: one arm over the range [?2, ?3), and, when ?6 is true, one
// over the BLOB headwords, which sort after all text and which LIKE reads
// as text unless SQLite was built with SQLITE_LIKE_DOESNT_MATCH_BLOBS.
// Where every headword of the range matches the pattern (?4 true), the
// range skips the LIKE. Arguments: group, the spelling, the spelling
// followed by byte 0xFF (which no UTF-8 text holds), whether every headword
// of the range matches the term (RangesMatchOnlyTheTerm), the term, whether
// to read the BLOB headwords (on the first spelling only).
constexpr std::string_view kPrefixMatches =
    "SELECT rowid, length(normalized_headword) FROM entries\n"
    "\t\t WHERE dictionary_group_id = ?1 AND normalized_headword >= ?2 AND normalized_headword < ?3\n"
    "\t\t   AND (?4 OR normalized_headword LIKE ?5 || '%')\n"
    "\t\t UNION ALL\n"
    "\t\t SELECT rowid, length(normalized_headword) FROM entries\n"
    "\t\t WHERE ?6 AND dictionary_group_id = ?1 AND normalized_headword >= x''\n"
    "\t\t   AND normalized_headword LIKE ?5 || '%'";

// The rows by the rowids of the JSON array ?1, and those from rowid ?1 to ?2.
constexpr std::string_view kRowidsOfJson =
    "json_each(?1) AS r CROSS JOIN entries AS e ON e.rowid = r.value\n\t\t";
constexpr std::string_view kRowidStretch = "entries AS e\n\t\t WHERE e.rowid BETWEEN ?1 AND ?2\n\t\t";

// `columns` of the rows that `rows` picks (its parameters come first) whose
// headword length lies in the window the next two parameters give (a
// length above which and one up to which it lies; NULL lengths count when
// the first is negative), then [source pattern], then, when `ordered`,
// PrefixSql's ORDER BY and a LIMIT.
std::string BuildByRowidsSql(std::string_view columns, std::string_view rows, int params, bool filtered,
                             bool ordered) {
  const std::string above = std::to_string(params + 1), up_to = std::to_string(params + 2);
  int next = params + 3;
  std::string sql = "SELECT ";
  sql.append(columns).append(" FROM ").append(rows).append(" AND (length(e.headword) > ?").append(above);
  sql.append(" AND length(e.headword) <= ?").append(up_to).append(" OR ?").append(above);
  sql.append(" < 0 AND e.headword IS NULL)");
  if (filtered) sql.append(" AND lower(e.source_dict) LIKE ?").append(std::to_string(next++));
  if (ordered)
    sql.append("\n\t\t ORDER BY ")
        .append(PrefixOrderKeys("e."))
        .append(" LIMIT ?")
        .append(std::to_string(next));
  return sql;
}

// The by-rowid statements of `columns`, indexed by 2 x stretch + filtered.
std::array<std::string, 4> ByRowidsSql(std::string_view columns, bool ordered) {
  return {BuildByRowidsSql(columns, kRowidsOfJson, 1, false, ordered),
          BuildByRowidsSql(columns, kRowidsOfJson, 1, true, ordered),
          BuildByRowidsSql(columns, kRowidStretch, 2, false, ordered),
          BuildByRowidsSql(columns, kRowidStretch, 2, true, ordered)};
}

// The headword length of each match in a window (by rowid or, for a
// `stretch` of consecutive rowids, in one pass over the table).
const std::string& PrefixLengthsSql(bool stretch, bool filtered) {
  static const std::array<std::string, 4> sql = ByRowidsSql("e.rowid, length(e.headword)", false);
  return sql[2 * stretch + filtered];
}

// The rows whole of the matches in a window, in PrefixSql's order and
// limit.
const std::string& PrefixRowsSql(bool stretch, bool filtered) {
  static const std::array<std::string, 4> sql = ByRowidsSql(AliasedEntryColumns(), true);
  return sql[2 * stretch + filtered];
}

// Rowids as the JSON array the by-rowid statements read.
std::string RowidsJson(std::span<const std::int64_t> ids) {
  std::string json = "[";
  for (const std::int64_t id : ids) json.append(json.size() > 1 ? "," : "").append(std::to_string(id));
  return json += ']';
}

// Headword lengths a step reads: above `above` and up to `up_to`, and NULL
// ones when `above` is negative.
struct LengthWindow {
  std::int64_t above = -1;
  std::int64_t up_to = std::numeric_limits<std::int64_t>::max();
};

}  // namespace

PrefixRangeLookup::PrefixRangeLookup(std::string_view group, std::string_view term,
                                     std::vector<std::string> spellings,
                                     std::optional<std::string> source_pattern, std::int64_t limit)
    : group_(group),
      term_(term),
      spellings_(std::move(spellings)),
      ranges_match_only_term_(RangesMatchOnlyTheTerm(term, spellings_)),
      source_pattern_(std::move(source_pattern)),
      limit_(limit) {}

std::optional<PrefixRangeLookup> PrefixRangeLookup::For(std::string_view group, std::string_view term,
                                                        std::int64_t limit,
                                                        std::optional<std::string> source_pattern) {
  auto spellings = PrefixSpellings(term);
  if (!spellings || limit == 0) return std::nullopt;
  return PrefixRangeLookup(group, term, std::move(*spellings), std::move(source_pattern), limit);
}

std::size_t PrefixRangeLookup::pattern_bytes() const {
  return std::max(term_.size() + 1, source_pattern_ ? source_pattern_->size() : 0);
}

struct PrefixRangeLookup::Steps {
  const PrefixRangeLookup& q;
  ReadTransaction& tx;
  const Context& ctx;

  // The rowids of the matches, each with its normalized headword's length.
  Status ReadMatches(std::vector<std::int64_t>& ids, std::vector<std::int64_t>& normalized_lengths) const {
    static const std::string sql(kPrefixMatches);
    for (std::size_t k = 0; k < q.spellings_.size(); ++k) {
      const sqlite::Arg args[] = {std::string(q.group_),    q.spellings_[k],
                                  q.spellings_[k] + '\xFF', std::int64_t{q.ranges_match_only_term_},
                                  std::string(q.term_),     std::int64_t{k == 0}};
      Status st = RunQuery(tx, ctx, "query entries", sql, args, [&](const sqlite::Statement& row) -> Status {
        ids.push_back(sqlite3_column_int64(row.get(), 0));
        normalized_lengths.push_back(sqlite3_column_int64(row.get(), 1));
        return {};
      });
      if (!st) return st;
    }
    return {};
  }

  // The arguments of the by-rowid statements: the rows of `ids` (a JSON
  // array, or first and last rowid of a stretch), the window, the source.
  std::vector<sqlite::Arg> ByRowidArgs(std::span<const std::int64_t> ids, bool stretch,
                                       const LengthWindow& window) const {
    std::vector<sqlite::Arg> args;
    if (stretch)
      args = {ids.front(), ids.back()};
    else
      args = {RowidsJson(ids)};
    args.emplace_back(window.above);
    args.emplace_back(window.up_to);
    if (q.source_pattern_) args.emplace_back(*q.source_pattern_);
    return args;
  }

  // Offers the best `rows` rows of sorted, non-empty `ids` within `window`
  // in the statement's order (read in one pass when the rowids are
  // consecutive), counting them in `offered`.
  Status OfferRowsWithin(std::span<const std::int64_t> ids, const LengthWindow& window, std::int64_t rows,
                         BestEntries& best, std::size_t db_index, std::int64_t& offered) const {
    // Sorted and distinct: consecutive when first and last are size - 1 apart.
    const bool stretch =
        ids.size() > 1 &&
        static_cast<std::uint64_t>(ids.back()) - static_cast<std::uint64_t>(ids.front()) == ids.size() - 1;
    std::vector<sqlite::Arg> args = ByRowidArgs(ids, stretch, window);
    args.emplace_back(rows);
    return OfferRows(tx, ctx, PrefixRowsSql(stretch, q.source_pattern_.has_value()), args, best, db_index,
                     &offered);
  }

  // Keeps in `ids` the rows within `window` that the statement's ORDER BY
  // and a LIMIT of `rows` can choose: those (passing the source filter)
  // whose headword is no longer than the rows-th shortest, and those whose
  // length is NULL (sorted first).
  Status KeepWithinLengthCutoff(std::vector<std::int64_t>& ids, const LengthWindow& window,
                                std::int64_t rows) const {
    const RowidStretches split = SplitIntoStretches(ids);
    std::vector<RowLength> lengths;
    const auto add = [&](const sqlite::Statement& row) -> Status {
      RowLength r{sqlite3_column_int64(row.get(), 0), std::nullopt};
      if (sqlite3_column_type(row.get(), 1) != SQLITE_NULL) r.length = sqlite3_column_int64(row.get(), 1);
      lengths.push_back(r);
      return {};
    };
    const bool filtered = q.source_pattern_.has_value();
    if (!split.alone.empty()) {
      const auto args = ByRowidArgs(split.alone, false, window);
      if (Status st = RunQuery(tx, ctx, "query entries", PrefixLengthsSql(false, filtered), args, add); !st)
        return st;
    }
    for (const auto& [first, last] : split.stretches) {
      const std::int64_t ends[] = {first, last};
      const auto args = ByRowidArgs(ends, true, window);
      if (Status st = RunQuery(tx, ctx, "query entries", PrefixLengthsSql(true, filtered), args, add); !st)
        return st;
    }
    ids = WithinLengthCutoff(std::move(lengths), static_cast<std::size_t>(rows));
    // In rowid order again, for the pass that reads them whole.
    std::sort(ids.begin(), ids.end());
    return {};
  }
};

// The matches from the index, then the rows the statement's ORDER BY and
// LIMIT choose among them, whole. When more than `limit` match, the choice
// is made first among the rows whose headword is no longer than the
// limit-th shortest normalized headword: if `limit` of them pass (the
// source filter), no longer row can be chosen; if fewer, all of them are
// chosen, and the rest of the limit is chosen among the longer rows, by
// their headword lengths, read first.
Status PrefixRangeLookup::Read(Connection& conn, const Context& ctx, BestEntries& best,
                               std::size_t db_index) const {
  bool began = false;
  Status st = conn.Read(ctx, [&](ReadTransaction& tx) -> Status {
    began = true;
    const Steps steps{*this, tx, ctx};
    std::vector<std::int64_t> ids, normalized_lengths;
    if (Status found = steps.ReadMatches(ids, normalized_lengths); !found || ids.empty()) return found;
    // The lengths and rows of neighbouring matches lie on neighbouring pages.
    tx.ReadAhead();
    // Read in rowid order, each table page is visited once. Rows stored in
    // headword order come that way already.
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    std::int64_t offered = 0;
    if (limit_ < 0 || ids.size() <= static_cast<std::uint64_t>(limit_))
      return steps.OfferRowsWithin(ids, {}, limit_, best, db_index, offered);
    const LengthWindow likely{
        -1, LikelyLengthBound(std::move(normalized_lengths), static_cast<std::size_t>(limit_))};
    if (Status st = steps.OfferRowsWithin(ids, likely, limit_, best, db_index, offered);
        !st || offered == limit_)
      return st;
    const LengthWindow longer{likely.up_to};
    const std::int64_t rest = limit_ - offered;
    if (Status cut = steps.KeepWithinLengthCutoff(ids, longer, rest); !cut || ids.empty()) return cut;
    return steps.OfferRowsWithin(ids, longer, rest, best, db_index, offered);
  });
  if (!st && !began) return Wrap("query entries", std::move(st.error()));
  return st;
}

}  // namespace quillix::db
