/*
 * Opens stores on single files, directories and damaged input, then checks which files were taken,
 * in what order, and which errors come at opening and which only at the first statement. MakeNamed
 * gives each file one entry that carries the file's name, and DbIndexByFile reads those entries
 * back to show the index each file received. The group tests compare Groups with literal lists, or
 * with GroupsByGrouping, which reads the same file through SQLite directly and so does not depend
 * on the store.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT
using quillix::testing::EntryNames;
using quillix::testing::MakeWal;

// Which file each entry came from: every fixture file holds one entry "w"
// whose definition is the file's own name.
std::map<std::string, int> DbIndexByFile(const Store& store) {
  // The limit of -1 fetches the entry of each file. The map orders by name, so comparisons do not
  // depend on the ranking, and a failed lookup is reported and yields an empty map.
  auto entries = store.Exact(Context::Background(), "ko-en", "w", -1, "");
  EXPECT_TRUE(entries.has_value()) << ErrorText(entries);
  std::map<std::string, int> out;
  if (entries)
    for (const Entry& e : *entries) out[e.definition] = e.db_index;
  return out;
}

// The name may include a folder, as in "sub/deep.db"; the whole relative path then becomes the
// definition.
void MakeNamed(const TempDir& dir, const std::string& name) {
  MakeDictionary(dir.file(name), {{.headword = "w", .definition = name}});
}

TEST(StoreOpen, SingleFileOfAnyName) {
  TempDir dir;
  MakeNamed(dir, "dictionary.sqlite");
  auto store = MustOpen(dir.file("dictionary.sqlite"));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->size(), 1u);
  EXPECT_EQ(DbIndexByFile(*store), (std::map<std::string, int>{{"dictionary.sqlite", 0}}));
}

TEST(StoreOpen, DirectoryTakesDbFilesInByteOrder) {
  TempDir dir;
  // In byte order '.' (0x2E) comes before 'C' (0x43), and capitals come before 'a' (0x61). The
  // suffix is matched with its case, so notes.DB is left out, while a leading dot does not exclude
  // a file.
  for (const char* name : {"b.db", "a.db", "C.db", "notes.DB", ".hidden.db"}) MakeNamed(dir, name);
  MakeNamed(dir, "sub/deep.db");  // one level only
  auto store = MustOpen(dir.path());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(DbIndexByFile(*store),
            (std::map<std::string, int>{{".hidden.db", 0}, {"C.db", 1}, {"a.db", 2}, {"b.db", 3}}));
}

TEST(StoreOpen, DirectoryPathIsNotAPattern) {
  TempDir dir;
  // Read as a glob pattern, d[ab] would match the folder "da" and pick up y.db instead of x.db.
  MakeNamed(dir, "d[ab]/x.db");
  MakeNamed(dir, "da/y.db");
  auto store = MustOpen(dir.file("d[ab]"));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(DbIndexByFile(*store), (std::map<std::string, int>{{"d[ab]/x.db", 0}}));
}

TEST(StoreOpen, Failures) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("empty"));
  std::filesystem::create_directories(dir.file("only-sub/sub"));
  MakeNamed(dir, "only-sub/sub/a.db");
  MakeNamed(dir, "with-dir/a.db");
  // A directory whose name ends in .db counts as a database file, so opening must fail on it
  // rather than skip it, even though a.db beside it is good.
  std::filesystem::create_directories(dir.file("with-dir/x.db"));

  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {dir.file("empty"), "no .db files found in directory: " + dir.file("empty")},
      {dir.file("only-sub"), "no .db files found in directory: " + dir.file("only-sub")},
      {dir.file("missing.db"),
       "stat sqlite path: stat " + dir.file("missing.db") + ": no such file or directory"},
      {dir.file("with-dir"), "open sqlite db (" + dir.file("with-dir/x.db") + "): is a directory"},
  };
  for (const Case& c : cases) {
    auto store = Store::Open(c.path);
    EXPECT_EQ(ErrorText(store), c.error) << c.path;
  }
  // SQLite can create a missing file when it opens one; the failed open must leave nothing behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db")));
}

// A WAL-mode dictionary whose log holds nothing is opened immutable: read
// without creating -wal or -shm files (a read-only folder allows none).
// What a log holds is read as usual.
TEST(StoreOpen, WalDatabases) {
  TempDir dir;
  for (const char* name : {"clean/a.db", "odd?#%41/a.db", "logged/a.db"}) {
    MakeNamed(dir, name);
    // Only the "logged" file gets a row in its log. The name is compared as a std::string because
    // comparing two char pointers would compare addresses.
    MakeWal(dir.file(name), name == std::string("logged/a.db")
                                ? InsertSql({{.headword = "w", .definition = "in the log"}})
                                : "");
  }
  // In a URI, '?' and '#' would end the path and %41 would turn into 'A', so the second folder is
  // found only if its name is taken literally. In the third case both entries have index 0, since
  // the log belongs to the same database as the file.
  const struct {
    std::string folder;
    std::map<std::string, int> want;
    std::vector<std::string> files_after;
  } cases[] = {
      {"clean", {{"clean/a.db", 0}}, {"a.db"}},
      {"odd?#%41", {{"odd?#%41/a.db", 0}}, {"a.db"}},  // no URI syntax in a path
      {"logged", {{"in the log", 0}, {"logged/a.db", 0}}, {"a.db", "a.db-shm", "a.db-wal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto store = MustOpen(dir.file(c.folder));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(DbIndexByFile(*store), c.want);
    // The store is destroyed first, so the listing shows what remains after closing.
    store.reset();
    EXPECT_EQ(EntryNames(dir.file(c.folder)), c.files_after);
  }
}

TEST(StoreOpen, UnreadableDirectory) {
  // Root ignores permission bits, so the directory would open and the expected error would not
  // come.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  TempDir dir;
  MakeNamed(dir, "locked/a.db");
  ASSERT_EQ(chmod(dir.file("locked").c_str(), 0), 0);
  auto store = Store::Open(dir.file("locked"));
  // Permissions are restored before the check so that the temporary folder can be entered and
  // removed again.
  chmod(dir.file("locked").c_str(), 0755);
  EXPECT_EQ(ErrorText(store), "glob sqlite directory: open " + dir.file("locked") + ": permission denied");
}

TEST(StoreOpen, NonDatabaseFileFailsAtFirstStatement) {
  TempDir dir;
  // Opening does not look at the content; each statement afterwards reports the same cause behind
  // its own leading words.
  auto store = MustOpen(dir.Write("notes.db", "not a database, just some text that is long enough"));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(ErrorText(store->Groups(Context::Background())), "query groups: file is not a database");
  EXPECT_EQ(ErrorText(store->Exact(Context::Background(), "ko-en", "w", 5, "")),
            "query entries: file is not a database");
}

TEST(StoreOpen, CloseIsRepeatable) {
  TempDir dir;
  MakeNamed(dir, "a.db");
  auto store = MustOpen(dir.file("a.db"));
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->Close().has_value());
  // A second Close must succeed like the first, and a statement on the closed store must return an
  // error.
  EXPECT_TRUE(store->Close().has_value());
  EXPECT_EQ(ErrorText(store->Groups(Context::Background())), "query groups: sql: database is closed");
}

TEST(StoreGroups, MergedSortedAndDistinct) {
  TempDir dir;
  MakeDictionary(dir.file("1.db"), {{.headword = "a", .definition = "x", .group = "ko-en"}});
  MakeDictionary(dir.file("2.db"), {{.headword = "b", .definition = "x", .group = "ko-en"},
                                    {.headword = "c", .definition = "x", .group = "en-ko"}});
  // A file without entries adds no group and must not fail the merge; opened alone, it gives an
  // empty success.
  MakeDictionary(dir.file("3.db"), {});
  auto store = MustOpen(dir.path());
  ASSERT_NE(store, nullptr);
  auto groups = store->Groups(Context::Background());
  ASSERT_TRUE(groups.has_value()) << ErrorText(groups);
  EXPECT_EQ(*groups, (std::vector<std::string>{"en-ko", "ko-en"}));

  auto only_empty = MustOpen(dir.file("3.db"));
  ASSERT_NE(only_empty, nullptr);
  auto none = only_empty->Groups(Context::Background());
  ASSERT_TRUE(none.has_value()) << ErrorText(none);
  EXPECT_TRUE(none->empty());
}

TEST(StoreGroups, Failures) {
  TempDir dir;
  MakeDb(dir.file("no-table.db"), "CREATE TABLE other(x);");
  // The loose schema accepts the NULL, so the statement runs and the failure comes from reading
  // the row, hence "scan group" instead of "query groups".
  MakeDb(dir.file("null.db"),
         LooseDictionarySchema() + "INSERT INTO entries(dictionary_group_id) VALUES(NULL);");
  struct Case {
    std::string file;
    std::string error;
  } cases[] = {
      {"no-table.db", "query groups: no such table: entries"},
      {"null.db", "scan group: column 0 \"dictionary_group_id\" is NULL"},
  };
  for (const Case& c : cases) {
    auto store = MustOpen(dir.file(c.file));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ErrorText(store->Groups(Context::Background())), c.error) << c.file;
  }
}

// The groups as the plain grouping statement gives them, read straight from
// the file: sorted and distinct, or "NULL" when a group is NULL.
std::vector<std::string> GroupsByGrouping(const std::string& path) {
  sqlite3* h = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT dictionary_group_id FROM entries GROUP BY dictionary_group_id", -1,
                               &stmt, nullptr),
            SQLITE_OK);
  std::vector<std::string> out;
  bool null_group = false;
  while (!null_group && sqlite3_step(stmt) == SQLITE_ROW) {
    // The pointer is valid only until the next step, so the text is copied at once. The length
    // comes from SQLite, which keeps groups that contain a NUL byte whole.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    null_group = text == nullptr;
    if (text) out.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(h);
  if (null_group) return {"NULL"};
  // SQLite groups values by type as well as content. In the untyped case the number 12 and the
  // text '12' form two groups that both read as "12", so the list needs another sort and removal
  // of duplicates.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Groups are read by skipping through the group index where one serves, and
// by grouping every row elsewhere: either way the same list.
TEST(StoreGroups, SameGroupsWithAndWithoutTheIndex) {
  const std::string rows =
      "INSERT INTO entries(dictionary_group_id, normalized_headword) VALUES"
      " ('ko-en','a'),('ko-en','b'),('en-ko','a'),('ko','a'),('ko-en\x01','a'),('','a'),"
      " ('Ko-En','a'),(X'6B6F2D656E','a'),('12','a'),('사전','a'),('ko-en','c');";
  const std::string loose = LooseDictionarySchema();
  const std::string no_index = "DROP INDEX idx_entries_group_norm;";
  // The cases vary whether an index can serve and how it orders its keys. Under NOCASE, 'Ko-En'
  // and 'ko-en' are equal, so skipping through such an index would lose one of two groups that the
  // plain column keeps apart.
  struct Case {
    std::string name;
    std::string sql;
  } cases[] = {
      {"indexed", loose + rows},
      {"no index", loose + no_index + rows},
      {"partial index",
       loose + no_index + "CREATE INDEX p ON entries(dictionary_group_id) WHERE normalized_headword = 'a';" +
           rows},
      {"index in another order",
       loose + no_index + "CREATE INDEX n ON entries(dictionary_group_id COLLATE NOCASE);" + rows},
      {"untyped column",
       "CREATE TABLE entries(dictionary_group_id, normalized_headword);"
       "CREATE INDEX i ON entries(dictionary_group_id);" +
           rows + "INSERT INTO entries VALUES (12, 'a'), (1.5, 'b'), (X'00', 'c');"},
      {"case-blind column",
       "CREATE TABLE entries(dictionary_group_id TEXT COLLATE NOCASE, normalized_headword);"
       "CREATE INDEX i ON entries(dictionary_group_id);"
       "INSERT INTO entries VALUES ('ko-en', 'a'), ('en-ko', 'b');"},
      {"empty", loose},
      {"one group", loose + "INSERT INTO entries(dictionary_group_id) VALUES ('ko-en'), ('ko-en');"},
      {"NULL among others", loose + rows + "INSERT INTO entries(dictionary_group_id) VALUES (NULL);"},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, because each one writes its own d.db.
    TempDir dir;
    const std::string path = dir.file("d.db");
    MakeDb(path, c.sql);
    auto store = MustOpen(path);
    ASSERT_NE(store, nullptr);
    auto groups = store->Groups(Context::Background());
    const std::vector<std::string> want = GroupsByGrouping(path);
    // One NULL group must fail the whole call, even when other groups could be read.
    if (want == std::vector<std::string>{"NULL"}) {
      EXPECT_EQ(ErrorText(groups), "scan group: column 0 \"dictionary_group_id\" is NULL") << c.name;
    } else {
      ASSERT_TRUE(groups.has_value()) << c.name << ": " << ErrorText(groups);
      EXPECT_EQ(*groups, want) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillix::db
