#include "db/statements.h"

#include <string_view>

namespace quillix::db {

namespace {

// clang-format off
constexpr std::string_view kEntryColumns =
    "SELECT dictionary_group_id, source_language, target_language, normalized_headword, headword, "
    "definition_text, source_dict, license_tag, overlap_count\n"
    "\t\t FROM entries\n"
    "\t\t WHERE dictionary_group_id = ? AND normalized_headword ";

constexpr std::string_view kAliasedColumns =
    "e.dictionary_group_id, e.source_language, e.target_language, e.normalized_headword, e.headword, "
    "e.definition_text, e.source_dict, e.license_tag, e.overlap_count";

constexpr std::string_view kMeaningFrom =
    "\n"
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

constexpr std::string_view kDuplicatesOrderBy = "\n\t\t ORDER BY";
constexpr std::string_view kDuplicatesOrderKeys =
    "\n"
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

// The full-text table drives the join (CROSS JOIN keeps SQLite from
// reordering it): without planner statistics SQLite would otherwise walk the
// group index and probe the full-text table row by row, which takes seconds
// and, in the fast mode, picks other candidates than the full-text order.
std::string BuildMeaningSql(bool filtered, bool fast) {
  std::string sql = std::string("SELECT ").append(kAliasedColumns).append(kMeaningFrom);
  if (filtered) sql.append(" AND lower(e.source_dict) LIKE ?");
  if (!fast) sql.append("\n\t\t ORDER BY bm25(entries_fts)");
  return sql.append("\n\t\t LIMIT ?");
}

std::string BuildDuplicatesSql(bool filtered) {
  std::string sql(kDuplicatesSelect);
  if (filtered) sql.append("\n\t\t   AND lower(source_dict) LIKE ?");
  return sql.append(kDuplicatesOrderBy).append(kDuplicatesOrderKeys);
}

// The ORDER BY keys of the exact statement (those of the prefix statement:
// PrefixOrderKeys). They only choose which rows of each database survive
// its LIMIT: callers see the rows of all databases merged in EntryOrder
// (db/entry_order.h), kDefinitionQuality for exact and kHeadwordLength for
// prefix lookups. A change to one order is a change to the other, and to
// the copy of these keys that sorts unordered exact rows (db/exact_rows.cpp).
constexpr std::string_view kExactOrder = "overlap_count DESC, length(definition_text) DESC";

}  // namespace

// Merged in EntryOrder::kHeadwordLength: see kExactOrder.
std::string PrefixOrderKeys(std::string_view alias) {
  return std::string("length(")
      .append(alias)
      .append("headword) ASC, ")
      .append(alias)
      .append("overlap_count DESC");
}

std::string_view AliasedEntryColumns() { return kAliasedColumns; }

// Each text is built once; the store's statement cache is keyed by it.
const std::string& GroupsSql() {
  static const std::string sql = "SELECT dictionary_group_id FROM entries GROUP BY dictionary_group_id";
  return sql;
}

const std::string& GroupsSkipScanSql() {
  static const std::string sql =
      "WITH RECURSIVE g(dictionary_group_id) AS (\n"
      "\t SELECT min(dictionary_group_id) FROM entries\n"
      "\t UNION ALL\n"
      "\t SELECT (SELECT e.dictionary_group_id FROM entries AS e\n"
      "\t\t WHERE e.dictionary_group_id > g.dictionary_group_id ORDER BY e.dictionary_group_id LIMIT 1)\n"
      "\t FROM g WHERE g.dictionary_group_id IS NOT NULL)\n"
      "SELECT NULL AS dictionary_group_id FROM (\n"
      "\t SELECT dictionary_group_id AS first FROM entries ORDER BY dictionary_group_id LIMIT 1)\n"
      "\t WHERE first IS NULL\n"
      "UNION ALL\n"
      "SELECT dictionary_group_id FROM g WHERE dictionary_group_id IS NOT NULL";
  return sql;
}

const std::string& ExactSql(bool filtered) {
  static const std::string sql[2] = {HeadwordSql("= ?", false, kExactOrder),
                                     HeadwordSql("= ?", true, kExactOrder)};
  return sql[filtered];
}

const std::string& UnorderedExactSql(bool filtered) {
  static const std::string sql[2] = {
      std::string(kEntryColumns).append("= ?\n\t\t LIMIT ?"),
      std::string(kEntryColumns).append("= ? AND lower(source_dict) LIKE ?\n\t\t LIMIT ?")};
  return sql[filtered];
}

const std::string& PrefixSql(bool filtered) {
  static const std::string sql[2] = {HeadwordSql("LIKE ? || '%'", false, PrefixOrderKeys("")),
                                     HeadwordSql("LIKE ? || '%'", true, PrefixOrderKeys(""))};
  return sql[filtered];
}

const std::string& HeadwordsFromSql() {
  static const std::string sql =
      "SELECT normalized_headword FROM entries\n"
      "\t\t WHERE dictionary_group_id = ? AND normalized_headword >= ?\n"
      "\t\t ORDER BY normalized_headword";
  return sql;
}

const std::string& GroupHeadwordsSql() {
  static const std::string sql =
      "SELECT DISTINCT normalized_headword FROM entries WHERE dictionary_group_id = ?";
  return sql;
}

const std::string& ExactOfEachSql(bool filtered) {
  static const std::string sql[2] = {
      std::string(kEntryColumns).append("IN (SELECT value FROM json_each(?))"),
      std::string(kEntryColumns).append("IN (SELECT value FROM json_each(?)) AND lower(source_dict) LIKE ?")};
  return sql[filtered];
}

const std::string& MeaningSql(bool filtered, bool fast) {
  static const std::string sql[2][2] = {{BuildMeaningSql(false, false), BuildMeaningSql(false, true)},
                                        {BuildMeaningSql(true, false), BuildMeaningSql(true, true)}};
  return sql[filtered][fast];
}

std::string_view DuplicatesOrderKeys() { return kDuplicatesOrderKeys; }

const std::string& DuplicatesSql(bool filtered) {
  static const std::string sql[2] = {BuildDuplicatesSql(false), BuildDuplicatesSql(true)};
  return sql[filtered];
}

}  // namespace quillix::db
