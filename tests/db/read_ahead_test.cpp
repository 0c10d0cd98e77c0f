#include "db/read_ahead.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "db/dict_fixture.h"
#include "db/sqlite.h"

namespace quillix::db {
namespace {

using testing::MakeDb;
using testing::TempDir;

// A file of `rows` rows of 1 KiB text, three to a page, so that a scan
// reads its pages one after another; opened with read-ahead on.
class PagesFile {
 public:
  explicit PagesFile(int rows) {
    MakeDb(path(),
           "PRAGMA page_size = 4096; CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(rows) + ") INSERT INTO t SELECT i, 'a' || i || printf('%.1000c', 'x') FROM n;");
    EXPECT_EQ(sqlite3_open_v2(path().c_str(), &db_, SQLITE_OPEN_READONLY, ReadAheadVfs()), SQLITE_OK);
    SetReadAhead(db_, true);
  }
  ~PagesFile() { sqlite3_close(db_); }
  std::string path() const { return dir_.file("d.db"); }
  sqlite3* db() const { return db_; }

 private:
  TempDir dir_;
  sqlite3* db_ = nullptr;
};

// Every value of the scan, and the step that ended it.
struct Scan {
  std::vector<std::string> values;
  int end = SQLITE_OK;
};

Scan ScanAll(sqlite3* db, int stop_after = -1, const std::function<void()>& at_stop = {}) {
  Scan scan;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT v FROM t ORDER BY id", -1, &stmt, nullptr), SQLITE_OK);
  while ((scan.end = sqlite3_step(stmt)) == SQLITE_ROW) {
    scan.values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (static_cast<int>(scan.values.size()) == stop_after && at_stop) at_stop();
  }
  sqlite3_finalize(stmt);
  return scan;
}

TEST(ReadAhead, ScansReadWhatThePlainFileHolds) {
  PagesFile file(400);
  sqlite3* plain = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.path().c_str(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const Scan want = ScanAll(plain), got = ScanAll(file.db());
  sqlite3_close(plain);
  EXPECT_EQ(got.end, SQLITE_DONE);
  EXPECT_EQ(got.values.size(), 400u);
  EXPECT_EQ(got.values, want.values);
}

// What was read ahead ends with the lock: another connection's write
// between two transactions is seen by the next one, although read-ahead
// stayed on. The table fits in the first read ahead, which the next
// transaction would read first.
TEST(ReadAhead, ANewTransactionSeesAnotherConnectionsWrite) {
  PagesFile file(6);
  ASSERT_EQ(ScanAll(file.db()).values.size(), 6u);
  // Values of the same size stay on their pages.
  MakeDb(file.path(), "UPDATE t SET v = 'b' || substr(v, 2);");
  const Scan again = ScanAll(file.db());
  ASSERT_EQ(again.values.size(), 6u);
  EXPECT_EQ(again.values[4].substr(0, 2), "b5");
}

// A file cut short under a scan: the pages past its new end are SQLite's
// short read (a malformed database), never memory past the file.
TEST(ReadAhead, AFileCutShortUnderAScanIsAShortRead) {
  PagesFile file(400);
  const Scan scan = ScanAll(file.db(), 20, [&] { ASSERT_EQ(::truncate(file.path().c_str(), 8 * 4096), 0); });
  EXPECT_LT(scan.values.size(), 400u);
  EXPECT_EQ(scan.end, SQLITE_CORRUPT) << sqlite3_errmsg(file.db());
}

// Bytes this process has read through system calls so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// Rows scattered over the table, in pairs two pages apart: the second of a
// pair follows the first closely enough to read a block ahead, which the
// next row, far off, does not use. Every block then stays small.
TEST(ReadAhead, ScatteredReadsKeepTheBlocksSmall) {
  PagesFile file(600);  // three rows to a page
  ASSERT_EQ(sqlite3_exec(file.db(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(file.db(), "SELECT v FROM t WHERE id = ?", -1, &stmt, nullptr), SQLITE_OK);
  const auto read_pair = [&](int first_page) {
    for (const int page : {first_page, first_page + 2}) {
      sqlite3_bind_int(stmt, 1, 3 * page + 1);
      EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
      sqlite3_reset(stmt);
    }
  };
  // The first pair follows the reads of the schema and the tree's root,
  // which a block served: its block may be larger.
  read_pair(20);
  constexpr int kPairs = 5;
  const long long before = BytesRead();
  for (int pair = 1; pair <= kPairs; ++pair) read_pair(20 + 30 * pair);
  const long long read = BytesRead() - before;
  sqlite3_finalize(stmt);
  sqlite3_exec(file.db(), "COMMIT", nullptr, nullptr, nullptr);
  // Per pair: the first page and a block of four pages (and the few bytes
  // of /proc/self/io).
  EXPECT_LE(read, (kPairs * 5 + 1) * 4096) << read;
}

}  // namespace
}  // namespace quillix::db
