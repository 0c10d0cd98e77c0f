// The walk over a group's normalised headwords: every distinct text headword
// once, in byte order with seeks where an index serves them, in any order
// from one scan elsewhere.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

// The distinct text headwords of ko-en in byte order, read directly.
std::vector<std::string> TextHeadwords(const std::string& path) {
  // Reads the file through plain SQLite, so the expected list does not depend on the store being
  // tested.
  sqlite3* h = nullptr;
  sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // typeof looks at how a value is stored, so blobs are left out even when their bytes spell a
  // word. DISTINCT follows the column's collation: in a NOCASE column "ab" and "Ab" count as one
  // headword.
  sqlite3_prepare_v2(h,
                     "SELECT DISTINCT normalized_headword FROM entries WHERE dictionary_group_id = 'ko-en' "
                     "AND typeof(normalized_headword) = 'text'",
                     -1, &stmt, nullptr);
  std::vector<std::string> out;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  // The statement has to be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(stmt);
  sqlite3_close(h);
  // std::string compares chars as unsigned bytes, which puts "zz" before "é" and "é" before "사전",
  // the order an ordered cursor must follow.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StoreHeadwords, EachTextHeadwordOnceWithOrWithoutTheIndex) {
  // Holds repeats, an empty headword, upper and lower case, and multi-byte text. The rows for
  // 'en-ko' and for 'ko-en ' with a trailing space belong to other groups. X'6162' has the bytes
  // of "ab" but is a blob, so it must not count as text.
  const std::string rows =
      "INSERT INTO entries(dictionary_group_id, normalized_headword) VALUES"
      " ('ko-en','ab'),('ko-en','a'),('ko-en','ab'),('ko-en','ab'),('ko-en',''),('ko-en','b'),"
      " ('ko-en','사전'),('ko-en','é'),('ko-en','abc'),('ko-en','Ab'),('en-ko','aa'),('ko-en ','ac'),"
      " ('ko-en',X'6162'),('ko-en',X'FF'),('ko-en',12),('ko-en',1.5),('ko-en', 'zz');";
  const std::string loose = LooseDictionarySchema();
  const std::string no_index = "DROP INDEX idx_entries_group_norm;";
  const std::string bare = "CREATE TABLE entries(dictionary_group_id TEXT, normalized_headword %s);";
  struct Case {
    std::string name, sql;
    // What the cursor must report about itself. A plain index on group and headword gives true,
    // even under a name that needs quoting. One that lacks the headword, sorts it without regard
    // to case or covers only some rows gives false, and the walk must then still find everything
    // by scanning.
    bool ordered;
  } cases[] = {
      {"indexed", loose + rows, true},
      {"no index", loose + no_index + rows, false},
      {"index with a quote in its name",
       loose + no_index + "CREATE INDEX \"we\"\"ird\" ON entries(dictionary_group_id, normalized_headword);" +
           rows,
       true},
      {"index of the group alone",
       loose + no_index + "CREATE INDEX g ON entries(dictionary_group_id);" + rows, false},
      {"headword index in another order",
       loose + no_index +
           "CREATE INDEX n ON entries(dictionary_group_id, normalized_headword COLLATE NOCASE);" + rows,
       false},
      {"partial index",
       loose + no_index +
           "CREATE INDEX p ON entries(dictionary_group_id, normalized_headword) WHERE overlap_count > 0;" +
           rows,
       false},
      {"case-blind column",
       "CREATE TABLE entries(dictionary_group_id TEXT, normalized_headword TEXT COLLATE NOCASE);"
       "CREATE INDEX i ON entries(dictionary_group_id, normalized_headword);" +
           rows,
       false},
      // Without TEXT affinity numbers stay numbers, sorted before all text.
      {"untyped column",
       "CREATE TABLE entries(dictionary_group_id TEXT, normalized_headword);"
       "CREATE INDEX i ON entries(dictionary_group_id, normalized_headword);" +
           rows,
       false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeDb(dir.file("d.db"), c.sql);
    const std::vector<std::string> want = TextHeadwords(dir.file("d.db"));
    // Guards the comparison below: had the direct read failed, two empty lists would agree.
    ASSERT_GT(want.size(), 5u) << c.name;
    auto store = MustOpen(dir.file("d.db"));
    ASSERT_NE(store, nullptr);

    std::vector<std::string> got;
    Status st =
        store->WalkHeadwords(Context::Background(), "ko-en", [&](std::size_t db, HeadwordCursor& cursor) {
          EXPECT_EQ(db, 0u);
          EXPECT_EQ(cursor.ordered(), c.ordered) << c.name;
          // Next has three outcomes: an error, false at the end, or true with a headword to read,
          // which is copied before the cursor moves on.
          for (;;) {
            auto more = cursor.Next();
            if (!more) return Status(Fail(std::move(more.error())));
            if (!*more) return Status();
            got.emplace_back(cursor.headword());
          }
        });
    ASSERT_TRUE(st) << c.name << ": " << st.error().message();
    // Without an index only the set of headwords is promised, so the order is evened out first.
    // Sorting keeps repeats, so a headword given twice still fails the test.
    if (!c.ordered) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << c.name;
    if (!c.ordered) continue;

    // Seeks to keys near (a step away) and far, each followed by a step;
    // each seek goes past where the step before ended.
    const std::vector<std::string> froms = {"", "2", "aa", "abd", "zz\x01", "사전\x01"};
    std::vector<std::string> seen, expected;
    for (const std::string& from : froms) {
      // The first headword not below the key is where Seek must land. For "aa" that is "ab", and
      // the step after it gives "abc"; "abd" then leads to "b" and "zz".
      const auto at = std::lower_bound(want.begin(), want.end(), from);
      for (auto it = at; it != want.end() && it < at + 2; ++it) expected.push_back(*it);
    }
    st = store->WalkHeadwords(Context::Background(), "ko-en", [&](std::size_t, HeadwordCursor& cursor) {
      for (const std::string& from : froms) {
        auto more = cursor.Seek(from);
        if (!more) return Status(Fail(std::move(more.error())));
        // False means that no headword lies at or after the key, as with the last one, which sorts
        // past "사전". That is not an error.
        if (!*more) continue;
        seen.emplace_back(cursor.headword());
        more = cursor.Next();
        if (more && *more) seen.emplace_back(cursor.headword());
      }
      // Six keys are asked for, so fewer than six index seeks means that at least one nearby key
      // was reached by stepping forward.
      EXPECT_LT(cursor.seeks(), froms.size()) << c.name;
      return Status();
    });
    ASSERT_TRUE(st) << c.name << ": " << st.error().message();
    EXPECT_EQ(seen, expected) << c.name;
  }
}

TEST(StoreHeadwords, AFileWithoutEntriesFailsTheWalk) {
  TempDir dir;
  MakeDictionary(dir.file("d/1.db"), {{.headword = "a"}});
  MakeDb(dir.file("d/2.db"), "CREATE TABLE other(x);");
  auto store = MustOpen(dir.file("d"));
  ASSERT_NE(store, nullptr);
  // Records which files the callback was entered for. The second is expected too: its missing
  // table must not end the walk before the callback has had its turn with the first file.
  std::vector<std::size_t> walked;
  Status st =
      store->WalkHeadwords(Context::Background(), "ko-en", [&](std::size_t db, HeadwordCursor& cursor) {
        walked.push_back(db);
        // One step is enough here; the callback may return without walking to the end.
        auto more = cursor.Next();
        return more ? Status() : Status(Fail(std::move(more.error())));
      });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "query headwords: no such table: entries");
  EXPECT_EQ(walked, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace quillix::db
