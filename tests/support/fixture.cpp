#include "support/fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "gen_dict_schema.h"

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

std::string_view DictionarySchema() { return gen::kSchemaSql; }

std::string LooseDictionarySchema() {
  std::string sql(gen::kSchemaSql);
  constexpr std::string_view kNotNull = " NOT NULL";
  for (std::size_t at = sql.find(kNotNull); at != std::string::npos; at = sql.find(kNotNull, at))
    sql.erase(at, kNotNull.size());
  return sql;
}

}  // namespace quillix::testing
