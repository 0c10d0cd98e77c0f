// Dictionary databases for tests: rows written with one builder into the
// schema of tools/schema.sql.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::testing {

// One row of `entries`.
struct Row {
  std::string headword;
  std::string definition;
  std::int64_t overlap = 1;
  std::string source = "lingoes_ko_en";
  std::string group = "ko-en";
  std::string normalized;  // empty: the headword
  std::string source_language = "ko";
  std::string target_language = "en";
};

// One row of `raw_entries`.
struct RawRow {
  std::string normalized;
  std::string source;
  std::string definition;
  std::int64_t bad_chars = 0;
  std::int64_t definition_len = -1;  // -1: the definition's byte length
  std::string group = "ko-en";
  std::string source_language = "ko";
  std::string target_language = "en";
};

// INSERT statements for the rows, in order (ids follow that order).
std::string InsertSql(const std::vector<Row>& rows);
std::string InsertRawSql(const std::vector<RawRow>& rows);

// A dictionary database at `path` (parent directories made) holding `rows`,
// full-text index rebuilt, and `raw` source rows.
void MakeDictionary(const std::string& path, const std::vector<Row>& rows,
                    const std::vector<RawRow>& raw = {});

}  // namespace quillix::testing
