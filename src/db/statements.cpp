#include "db/statements.h"

#include <algorithm>
#include <string_view>

namespace quillix::db {

namespace {

// clang-format off
constexpr std::string_view kEntryColumns =
    "SELECT dictionary_group_id, source_language, target_language, normalized_headword, headword, "
    "definition_text, source_dict, license_tag, overlap_count\n"
    "\t\t FROM entries\n"
    "\t\t WHERE dictionary_group_id = ? AND normalized_headword ";

// The full-text table drives the join (CROSS JOIN keeps SQLite from
// reordering it): without planner statistics SQLite would otherwise walk the
// group index and probe the full-text table row by row, which takes seconds
// and, in the fast mode, picks other candidates than the full-text order.
constexpr std::string_view kMeaningSelect =
    "SELECT e.dictionary_group_id, e.source_language, e.target_language, e.normalized_headword, e.headword, "
    "e.definition_text, e.source_dict, e.license_tag, e.overlap_count\n"
    "\t\t FROM entries_fts f\n"
    "\t\t CROSS JOIN entries e ON e.id = f.rowid\n"
    "\t\t WHERE entries_fts MATCH ? AND e.dictionary_group_id = ?";

constexpr std::string_view kDuplicatesSelect =
    "SELECT source_dict, definition_text\n"
    "\t\t FROM raw_entries\n"
    "\t\t WHERE dictionary_group_id = ?\n"
    "\t\t   AND source_language = ?\n"
    "\t\t   AND target_language = ?\n"
    "\t\t   AND normalized_headword = ?";

constexpr std::string_view kDuplicatesOrder =
    "\n\t\t ORDER BY\n"
    "\t\t   CASE\n"
    "\t\t     WHEN lower(source_dict) LIKE 'lingoes%' AND bad_char_count = 0 THEN 1\n"
    "\t\t     ELSE 0\n"
    "\t\t   END DESC,\n"
    "\t\t   bad_char_count ASC,\n"
    "\t\t   definition_len DESC,\n"
    "\t\t   id ASC";
// clang-format on

std::string HeadwordSql(std::string_view match, bool filtered, std::string_view order) {
  std::string sql(kEntryColumns);
  sql.append(match);
  if (filtered) sql.append(" AND lower(source_dict) LIKE ?");
  return sql.append("\n\t\t ORDER BY ").append(order).append("\n\t\t LIMIT ?");
}

std::string BuildMeaningSql(bool filtered, bool fast) {
  std::string sql(kMeaningSelect);
  if (filtered) sql.append(" AND lower(e.source_dict) LIKE ?");
  if (!fast) sql.append("\n\t\t ORDER BY bm25(entries_fts)");
  return sql.append("\n\t\t LIMIT ?");
}

std::string BuildDuplicatesSql(bool filtered) {
  std::string sql(kDuplicatesSelect);
  if (filtered) sql.append("\n\t\t   AND lower(source_dict) LIKE ?");
  return sql.append(kDuplicatesOrder);
}

// The matching rows: one arm over the ranges, one range per spelling of
// the JSON array ?K, and one for BLOB headwords, which sort after all text
// and which LIKE reads as text unless SQLite was built with
// SQLITE_LIKE_DOESNT_MATCH_BLOBS. A range holds the headwords that start
// with its spelling: up to the spelling followed by byte 0xFF, which no
// UTF-8 text holds. Parameters are numbered: ?1 group, ?2 term, ?3 source
// pattern, then the limit and the spellings.
std::string RangeArms(std::string_view columns, bool filtered, int spellings_param) {
  std::string filter = " AND e.normalized_headword LIKE ?2 || '%'";
  if (filtered) filter.append(" AND lower(e.source_dict) LIKE ?3");
  const std::string spellings = std::string("?").append(std::to_string(spellings_param));
  std::string sql = "\n\t\t   SELECT ";
  sql.append(columns).append(" FROM json_each(").append(spellings).append(") AS r CROSS JOIN entries AS e");
  sql.append("\n\t\t    WHERE e.dictionary_group_id = ?1 AND e.normalized_headword >= r.value");
  sql.append(" AND e.normalized_headword < r.value || x'FF'").append(filter);
  sql.append("\n\t\t   UNION ALL\n\t\t   SELECT ").append(columns).append(" FROM entries AS e");
  sql.append("\n\t\t    WHERE e.dictionary_group_id = ?1 AND e.normalized_headword >= x''").append(filter);
  return sql;
}

// Unbounded (limit <= 0): every matching row in the statement's order.
// Bounded: only the rows whose headword is no longer than that of the
// limit-th shortest match can be among the statement's rows, so only those
// are read whole (a definition can run to many pages); the statement's
// ORDER BY and LIMIT then choose among them. A NULL headword sorts first,
// as in the statement, and is always read.
std::string BuildPrefixRangesSql(bool filtered, bool bounded) {
  constexpr std::string_view kColumns =
      "dictionary_group_id, source_language, target_language, normalized_headword, headword, "
      "definition_text, source_dict, license_tag, overlap_count";
  constexpr std::string_view kAliasedColumns =
      "e.dictionary_group_id, e.source_language, e.target_language, e.normalized_headword, e.headword, "
      "e.definition_text, e.source_dict, e.license_tag, e.overlap_count";
  const int limit_param = filtered ? 4 : 3;
  const std::string limit = std::string("?").append(std::to_string(limit_param));
  std::string sql;
  if (bounded) {
    // The matches' rowids come from the index alone; their rows are then
    // read in rowid order, which visits each table page once.
    sql.append("WITH m(id) AS (").append(RangeArms("e.rowid", false, limit_param + 1));
    sql.append(
        "),\n\t\t c(id, n) AS (SELECT rowid, length(headword) FROM entries WHERE rowid IN (SELECT id FROM "
        "m)");
    if (filtered) sql.append(" AND lower(source_dict) LIKE ?3");
    sql.append(")\n\t\t SELECT ").append(kColumns).append("\n\t\t FROM entries WHERE rowid IN (");
    sql.append(
        "SELECT id FROM c WHERE n IS NULL OR n <= coalesce((SELECT n FROM c ORDER BY n LIMIT 1 OFFSET ");
    sql.append(limit).append(" - 1), n))");
  } else {
    sql.append("SELECT ").append(kColumns).append("\n\t\t FROM (");
    sql.append(RangeArms(kAliasedColumns, filtered, limit_param + 1)).append(")");
  }
  return sql.append("\n\t\t ORDER BY length(headword) ASC, overlap_count DESC\n\t\t LIMIT ").append(limit);
}

constexpr std::string_view kExactOrder = "overlap_count DESC, length(definition_text) DESC";
constexpr std::string_view kPrefixOrder = "length(headword) ASC, overlap_count DESC";

}  // namespace

// Each text is built once; the store's statement cache is keyed by it.
const std::string& GroupsSql() {
  static const std::string sql = "SELECT dictionary_group_id FROM entries GROUP BY dictionary_group_id";
  return sql;
}

const std::string& ExactSql(bool filtered) {
  static const std::string sql[2] = {HeadwordSql("= ?", false, kExactOrder),
                                     HeadwordSql("= ?", true, kExactOrder)};
  return sql[filtered];
}

const std::string& PrefixSql(bool filtered) {
  static const std::string sql[2] = {HeadwordSql("LIKE ? || '%'", false, kPrefixOrder),
                                     HeadwordSql("LIKE ? || '%'", true, kPrefixOrder)};
  return sql[filtered];
}

const std::string& PrefixRangesSql(bool filtered, bool bounded) {
  static const std::string sql[2][2] = {
      {BuildPrefixRangesSql(false, false), BuildPrefixRangesSql(false, true)},
      {BuildPrefixRangesSql(true, false), BuildPrefixRangesSql(true, true)}};
  return sql[filtered][bounded];
}

const std::string& MeaningSql(bool filtered, bool fast) {
  static const std::string sql[2][2] = {{BuildMeaningSql(false, false), BuildMeaningSql(false, true)},
                                        {BuildMeaningSql(true, false), BuildMeaningSql(true, true)}};
  return sql[filtered][fast];
}

const std::string& DuplicatesSql(bool filtered) {
  static const std::string sql[2] = {BuildDuplicatesSql(false), BuildDuplicatesSql(true)};
  return sql[filtered];
}

}  // namespace quillix::db
