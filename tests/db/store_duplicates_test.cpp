/*
 * Checks the duplicates listed for a dictionary entry, asked for one entry at a time and in
 * batches. The fixture writes two database files and opens them as one store; EntryOf then fetches
 * a real entry through Exact, and that entry's db_index decides which file its duplicates come
 * from. Sources flattens the answers to "source:definition" strings, so order and content are
 * compared together. The failure tests build their own damaged files and compare exact messages,
 * as well as the position at which a batch stopped.
 */
#include <sqlite3.h>

#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

std::vector<std::string> Sources(const std::vector<DuplicateEntry>& dups) {
  std::vector<std::string> out;
  for (const DuplicateEntry& d : dups) out.push_back(d.source_dict + ":" + d.definition);
  return out;
}

// The entry "w" of the given database, as a lookup returns it.
Entry EntryOf(const Store& store, int db_index) {
  // The limit of -1 leaves the merged list uncut. With a small limit the better entry of one
  // database could push out the one asked for.
  auto entries = store.Exact(Context::Background(), "ko-en", "w", -1, "");
  EXPECT_TRUE(entries.has_value()) << ErrorText(entries);
  if (entries)
    for (const Entry& e : *entries)
      if (e.db_index == db_index) return e;
  // The failure is recorded without ending the test, so the caller goes on with an empty Entry.
  ADD_FAILURE() << "no entry from database " << db_index;
  return {};
}

class Duplicates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows differ in one respect at a time: bad character count, source, letter case, and
    // insertion order for the two ties. The last two belong to another headword and another group
    // and must not turn up in any answer.
    MakeDictionary(
        dir_.file("1.db"), {{.headword = "w", .definition = "first", .overlap = 5}},
        {
            {.normalized = "w", .source = "naver_ko_en", .definition = "tie-b", .bad_chars = 1},
            {.normalized = "w", .source = "lingoes_bad", .definition = "lingoes, 2 bad", .bad_chars = 2},
            {.normalized = "w",
             .source = "naver_ko_en",
             .definition = "tie-a",
             .bad_chars = 1,
             .definition_len = 5},
            {.normalized = "w", .source = "wiktionary_en", .definition = "clean and much longer"},
            {.normalized = "w", .source = "Lingoes_ko_en", .definition = "clean"},
            {.normalized = "w", .source = "NAVER_upper", .definition = "upper", .bad_chars = 3},
            {.normalized = "x", .source = "lingoes_ko_en", .definition = "other headword"},
            {.normalized = "w", .source = "lingoes_ko_en", .definition = "other group", .group = "en-ko"},
        });
    // Has a source name that 1.db also uses, so an answer taken from the wrong file would show in
    // the definition text.
    MakeDictionary(dir_.file("2.db"), {{.headword = "w", .definition = "second", .overlap = 2}},
                   {{.normalized = "w", .source = "naver_ko_en", .definition = "from the second file"}});
    store_ = MustOpen(dir_.path());
    ASSERT_NE(store_, nullptr);
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(Duplicates, OrderedBestSourceFirst) {
  // Fewer bad characters come first (0, 0, 1, 1, 2, 3), so "lingoes_bad" with 2 falls behind both
  // naver ties with 1. Among the clean rows lingoes leads, although wiktionary's text is longer.
  // The prefix is trimmed and ignores case, and an underscore stands for one character: "n_ver_k"
  // fits "naver_ko_en" but not "NAVER_upper". An unknown source gives an empty list, not an error.
  struct Case {
    const char* prefix;
    std::vector<std::string> sources;
  } cases[] = {
      {"",
       {"Lingoes_ko_en:clean", "wiktionary_en:clean and much longer", "naver_ko_en:tie-b",
        "naver_ko_en:tie-a", "lingoes_bad:lingoes, 2 bad", "NAVER_upper:upper"}},
      {" Naver", {"naver_ko_en:tie-b", "naver_ko_en:tie-a", "NAVER_upper:upper"}},
      {"n_ver_k", {"naver_ko_en:tie-b", "naver_ko_en:tie-a"}},
      {"daum", {}},
  };
  const Entry entry = EntryOf(*store_, 0);
  for (const Case& c : cases) {
    auto got = DuplicatesForEntry(*store_, Context::Background(), c.prefix, entry);
    ASSERT_TRUE(got.has_value()) << ErrorText(got);
    EXPECT_EQ(Sources(*got), c.sources) << c.prefix;
  }
}

TEST_F(Duplicates, AsksOnlyTheEntrysOwnDatabase) {
  auto got = DuplicatesForEntry(*store_, Context::Background(), "", EntryOf(*store_, 1));
  ASSERT_TRUE(got.has_value()) << ErrorText(got);
  EXPECT_EQ(Sources(*got), (std::vector<std::string>{"naver_ko_en:from the second file"}));
}

TEST_F(Duplicates, InvalidDbIndex) {
  // Two databases are open, so 0 and 1 are valid and 2 is the first index past the end.
  for (int index : {-1, 2, 100}) {
    Entry entry = EntryOf(*store_, 0);
    entry.db_index = index;
    EXPECT_EQ(ErrorText(DuplicatesForEntry(*store_, Context::Background(), "", entry)),
              "invalid entry db index");
  }
  // The check comes before any statement: even a done context is not consulted.
  const Context canceled = Context::Background();
  // If the context were looked at first, the message would begin with "query duplicates:" instead.
  canceled.Cancel();
  EXPECT_EQ(ErrorText(DuplicatesForEntry(*store_, canceled, "", Entry{})), "invalid entry db index");
}

TEST(DuplicatesFailures, MissingTableAndNullColumn) {
  TempDir dir;
  // This file can answer the entry lookup, so EntryOf succeeds and the missing raw_entries table
  // shows only in the duplicates query.
  const std::string entries =
      "CREATE TABLE entries(id INTEGER PRIMARY KEY, dictionary_group_id, source_language, target_language, "
      "normalized_headword, headword, definition_text, source_dict, license_tag, overlap_count);"
      "INSERT INTO entries VALUES(1, 'ko-en', 'ko', 'en', 'w', 'w', 'd', 's', 'l', 2);";
  MakeDb(dir.file("no-raw.db"), entries);
  MakeDb(dir.file("null.db"),
         LooseDictionarySchema() +
             "INSERT INTO entries VALUES(1, 'ko-en', 'ko', 'en', 'w', 'w', 'd', 's', 'l', 2);"
             "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, "
             "normalized_headword, source_dict, definition_text) "
             "VALUES('ko-en', 'ko', 'en', 'w', 'lingoes', NULL);");
  // "query" marks a statement that could not run, "scan" a row that was read but held an unusable
  // value.
  struct Case {
    const char* file;
    std::string error;
  } cases[] = {
      {"no-raw.db", "query duplicates: no such table: raw_entries"},
      {"null.db", "scan duplicate: column 1 \"definition_text\" is NULL"},
  };
  for (const Case& c : cases) {
    auto store = MustOpen(dir.file(c.file));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ErrorText(DuplicatesForEntry(*store, Context::Background(), "", EntryOf(*store, 0))), c.error);
  }
}

// A batch gives each entry what a batch of that entry alone gives it,
// whatever the order of the databases, and stops at the first failure in
// entry order.
TEST_F(Duplicates, BatchMatchesOneByOne) {
  const Entry first = EntryOf(*store_, 0), second = EntryOf(*store_, 1);
  // Databases in the order 1, 0, 0, 1: not ascending and with repeats, so results grouped by
  // database must still be put back at their entry's position.
  const Entry* entries[] = {&second, &first, &first, &second};
  const Store::DuplicateBatch batch = store_->DuplicatesForEntries(Context::Background(), " naver", entries);
  EXPECT_FALSE(batch.error.has_value());
  // Without a failure, failed_at equals the number of entries.
  ASSERT_EQ(batch.failed_at, 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    auto one = DuplicatesForEntry(*store_, Context::Background(), " naver", *entries[i]);
    ASSERT_TRUE(one.has_value()) << ErrorText(one);
    EXPECT_EQ(Sources(batch.found[i]), Sources(*one)) << i;
  }
  // The batch's read transactions are over: a writer gets its lock at once.
  for (const char* file : {"1.db", "2.db"}) {
    sqlite3* db = nullptr;
    // This handle has no busy timeout, so a read lock left behind by the store would make the
    // exclusive BEGIN fail at once instead of waiting.
    ASSERT_EQ(sqlite3_open(dir_.file(file).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK) << file;
    sqlite3_close(db);
  }
}

TEST(DuplicatesFailures, BatchStopsAtTheFirstFailureInEntryOrder) {
  TempDir dir;
  MakeDictionary(dir.file("d/a.db"), {{.headword = "w", .definition = "a", .overlap = 2}},
                 {{.normalized = "w", .source = "s", .definition = "from a"}});
  MakeDictionary(dir.file("d/b.db"), {{.headword = "w", .definition = "b", .overlap = 2}});
  // Runs on the file MakeDictionary has just filled: the entry stays readable while its duplicates
  // query fails.
  MakeDb(dir.file("d/b.db"), "DROP TABLE raw_entries;");
  auto store = MustOpen(dir.file("d"));
  ASSERT_NE(store, nullptr);
  const Entry a = EntryOf(*store, 0), b = EntryOf(*store, 1);
  Entry invalid = a;
  invalid.db_index = 7;
  // In the last case entry 1 has a bad index and entry 2 a missing table. The answer must name
  // entry 1, even though b's failure is of another kind and could be met first if work were done
  // database by database.
  struct Case {
    std::vector<const Entry*> entries;
    std::size_t failed_at;
    std::string error;
  } cases[] = {
      {{&b, &a}, 0, "query duplicates: no such table: raw_entries"},
      {{&a, &b, &a}, 1, "query duplicates: no such table: raw_entries"},
      {{&a, &invalid, &b}, 1, "invalid entry db index"},
  };
  for (const Case& c : cases) {
    const Store::DuplicateBatch batch = store->DuplicatesForEntries(Context::Background(), "", c.entries);
    ASSERT_TRUE(batch.error.has_value());
    EXPECT_EQ(batch.error->message(), c.error);
    EXPECT_EQ(batch.failed_at, c.failed_at);
    // Results before the failure must be complete; those from failed_at on are not looked at.
    for (std::size_t i = 0; i < c.failed_at; ++i)
      EXPECT_EQ(Sources(batch.found[i]), (std::vector<std::string>{"s:from a"})) << i;
  }
  // The failed database's connection is handed back: it still answers.
  auto again = DuplicatesForEntry(*store, Context::Background(), "", a);
  EXPECT_TRUE(again.has_value()) << ErrorText(again);
}

}  // namespace
}  // namespace quillix::db
