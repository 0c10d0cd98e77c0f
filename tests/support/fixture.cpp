/*
 * Builds the files and databases that tests run against, and cleans up their directories. The
 * database helpers all go through Exec, which opens a connection, runs one script and closes it
 * again, so settings that belong to a connection must travel in the same script as the statements
 * they affect. Failures are reported through gtest rather than returned.
 */
#include "support/fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gen_dict_schema.h"

namespace quillix::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillix-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  // mkdtemp has replaced the X's in place, so tmpl now holds the real name.
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal in ec instead of throwing from the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  std::string p = file(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // Directory iteration has no defined order.
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForPartFile(const std::string& dir) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::error_code ec;
      // The file may vanish between listing and sizing. file_size then returns the largest value,
      // which passes "> 0", so ec must be tested as well.
      if (e.path().filename().string().starts_with(".quillix-") && e.file_size(ec) > 0 && !ec) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string WordList(int entries) {
  std::string tsv;
  for (int i = 0; i < entries; ++i) {
    tsv += "word" + std::to_string(i) + "\tdefinition number " + std::to_string(i) +
           " with some more words to index and to sort\n";
  }
  return tsv;
}

namespace {

// Runs `sql` on the database at `path`; with `keep_log`, closing leaves the
// write-ahead log without a checkpoint.
void Exec(const std::string& path, const std::string& sql, bool keep_log) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  // Without this, closing the last connection would checkpoint the log and delete it.
  if (keep_log) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // The message is copied before it is freed, and the assertion waits until the handle is closed,
  // because a failed ASSERT returns at once.
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

}  // namespace

void MakeDb(const std::string& path, std::string_view sql) {
  // Fixtures need no durability: skipping the syncs keeps the tests fast.
  Exec(path, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;\n" + std::string(sql), false);
}

void MakeWal(const std::string& path, std::string_view sql) {
  // WAL mode is stored in the database file, so the second connection below finds it already set.
  Exec(path, "PRAGMA journal_mode = WAL;", false);
  if (!sql.empty()) Exec(path, "PRAGMA wal_autocheckpoint = 0;\n" + std::string(sql), true);
}

std::string_view DictionarySchema() { return gen::kSchemaSql; }

std::string LooseDictionarySchema() {
  std::string sql(gen::kSchemaSql);
  constexpr std::string_view kNotNull = " NOT NULL";
  // The space before NOT belongs to the match, so "TEXT NOT NULL," becomes "TEXT,". The search
  // resumes at the erased position, where the following text now starts.
  for (std::size_t at = sql.find(kNotNull); at != std::string::npos; at = sql.find(kNotNull, at))
    sql.erase(at, kNotNull.size());
  return sql;
}

}  // namespace quillix::testing
