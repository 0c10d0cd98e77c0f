/*
 * Turns row structs into SQL text and runs it as one script to make a dictionary database. Both
 * insert builders quote their strings through the same helper, and their output goes between the
 * schema, which creates the tables, and the rebuild of the full-text index. The whole script is
 * one transaction, so an SQL error before the COMMIT leaves none of it in the file.
 */
#include "support/dictionary.h"

#include <filesystem>

#include "support/fixture.h"

namespace quillix::testing {

namespace {

// A SQL string literal.
std::string Literal(std::string_view s) {
  // Doubling a quote is how SQL escapes it: it's becomes 'it''s'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out + "'";
}

}  // namespace

// An empty normalized form is replaced by the headword as it stands, with no normalizing. The
// licence tag is the same for all rows.
std::string InsertSql(const std::vector<Row>& rows) {
  std::string sql;
  for (const Row& r : rows) {
    sql +=
        "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
        "headword, definition_text, source_dict, license_tag, overlap_count) VALUES(" +
        Literal(r.group) + ", " + Literal(r.source_language) + ", " + Literal(r.target_language) + ", " +
        Literal(r.normalized.empty() ? r.headword : r.normalized) + ", " + Literal(r.headword) + ", " +
        Literal(r.definition) + ", " + Literal(r.source) + ", 'cc-by', " + std::to_string(r.overlap) + ");\n";
  }
  return sql;
}

std::string InsertRawSql(const std::vector<RawRow>& rows) {
  std::string sql;
  for (const RawRow& r : rows) {
    // Any negative length selects the real size in bytes, so a two-character Korean definition
    // counts as 6. Zero or more is stored as given, which lets a test record a length that differs
    // from the text.
    const auto len =
        r.definition_len >= 0 ? r.definition_len : static_cast<std::int64_t>(r.definition.size());
    sql +=
        "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, normalized_headword, "
        "source_dict, definition_text, bad_char_count, definition_len) VALUES(" +
        Literal(r.group) + ", " + Literal(r.source_language) + ", " + Literal(r.target_language) + ", " +
        Literal(r.normalized) + ", " + Literal(r.source) + ", " + Literal(r.definition) + ", " +
        std::to_string(r.bad_chars) + ", " + std::to_string(len) + ");\n";
  }
  return sql;
}

void MakeDictionary(const std::string& path, const std::vector<Row>& rows, const std::vector<RawRow>& raw) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The rebuild comes after the inserts because it fills the index from the rows present at that
  // moment.
  MakeDb(path, "BEGIN;" + std::string(DictionarySchema()) + InsertSql(rows) + InsertRawSql(raw) +
                   "INSERT INTO entries_fts(entries_fts) VALUES('rebuild'); COMMIT;");
}

}  // namespace quillix::testing
