// Small dictionary databases for the store tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/store.h"
#include "support/fixture.h"

namespace quillix::db {

namespace testing {

using quillix::testing::MakeDb;
using quillix::testing::TempDir;

struct Row {
  std::string headword;
  std::string definition;
  std::int64_t overlap = 1;
  std::string source = "lingoes_ko_en";
  std::string group = "ko-en";
  std::string normalized;  // empty: the headword
};

struct RawRow {
  std::string normalized;
  std::string source;
  std::string definition;
  std::int64_t bad_chars = 0;
  std::int64_t definition_len = -1;  // -1: the definition's byte length
  std::string group = "ko-en";
};

// A SQL string literal.
inline std::string Quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out + "'";
}

inline std::string InsertSql(const std::vector<Row>& rows) {
  std::string sql;
  for (const Row& r : rows) {
    sql +=
        "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
        "headword, definition_text, source_dict, license_tag, overlap_count) VALUES(" +
        Quote(r.group) + ", 'ko', 'en', " + Quote(r.normalized.empty() ? r.headword : r.normalized) + ", " +
        Quote(r.headword) + ", " + Quote(r.definition) + ", " + Quote(r.source) + ", 'cc-by', " +
        std::to_string(r.overlap) + ");\n";
  }
  return sql;
}

inline std::string InsertRawSql(const std::vector<RawRow>& rows) {
  std::string sql;
  for (const RawRow& r : rows) {
    const auto len =
        r.definition_len >= 0 ? r.definition_len : static_cast<std::int64_t>(r.definition.size());
    sql +=
        "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, normalized_headword, "
        "source_dict, definition_text, bad_char_count, definition_len) VALUES(" +
        Quote(r.group) + ", 'ko', 'en', " + Quote(r.normalized) + ", " + Quote(r.source) + ", " +
        Quote(r.definition) + ", " + std::to_string(r.bad_chars) + ", " + std::to_string(len) + ");\n";
  }
  return sql;
}

// A dictionary database at `path` holding `rows` (full-text index rebuilt)
// and `raw` source rows.
inline void MakeDictionary(const std::string& path, const std::vector<Row>& rows,
                           const std::vector<RawRow>& raw = {}) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  quillix::testing::MakeDb(path, "BEGIN;" + std::string(quillix::testing::DictionarySchema()) +
                                     InsertSql(rows) + InsertRawSql(raw) +
                                     "INSERT INTO entries_fts(entries_fts) VALUES('rebuild'); COMMIT;");
}

// Opens a store; a failure fails the test and gives null.
inline std::unique_ptr<Store> MustOpen(const std::string& path) {
  auto store = Store::Open(path);
  EXPECT_TRUE(store.has_value()) << (store ? "" : store.error().message());
  return store ? std::move(*store) : nullptr;
}

// The error text of a failed result, or "ok".
template <class T>
std::string ErrorText(const Result<T>& r) {
  return r ? "ok" : r.error().message();
}

}  // namespace testing
}  // namespace quillix::db
