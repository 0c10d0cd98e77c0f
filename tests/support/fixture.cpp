#include "support/fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace quillix::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillix-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  std::string p = file(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

void MakeDb(const std::string& path, std::string_view sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  char* err = nullptr;
  // Fixtures need no durability: skipping the syncs keeps the tests fast.
  const std::string text = "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;\n" + std::string(sql);
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

std::string_view DictionarySchema() {
  return R"sql(
CREATE TABLE entries (
  id INTEGER PRIMARY KEY, dictionary_group_id TEXT, source_language TEXT, target_language TEXT,
  normalized_headword TEXT, headword TEXT, definition_text TEXT, source_dict TEXT,
  license_tag TEXT, overlap_count INTEGER);
CREATE INDEX idx_entries_group_norm ON entries(dictionary_group_id, normalized_headword);
CREATE VIRTUAL TABLE entries_fts USING fts5(headword, definition_text, content='entries', content_rowid='id');
CREATE TABLE raw_entries (
  id INTEGER PRIMARY KEY, dictionary_group_id TEXT, source_language TEXT, target_language TEXT,
  normalized_headword TEXT, source_dict TEXT, definition_text TEXT,
  bad_char_count INTEGER, definition_len INTEGER);
CREATE INDEX idx_raw_entries_key
  ON raw_entries(dictionary_group_id, source_language, target_language, normalized_headword);
)sql";
}

}  // namespace quillix::testing
