/*
 * Checks the Exact, Prefix and Meaning lookups through small databases written for each test. Rows
 * go in with chosen overlap counts, lengths and damaged characters, and the returned lists show
 * how candidates are picked in each file, merged and cut to the limit. Tables of cases hold the
 * expected order, with Definitions and Headwords reducing entries to the compared text. The later
 * tests turn to failures: damaged rows, missing tables, bad search syntax, and contexts that are
 * done before or during a statement, each with the error that must reach the caller.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "db/entry_order.h"
#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

// The three UTF-8 bytes of U+FFFD, the character that stands in for undecodable text; each one in
// a definition counts against its quality.
const std::string kFffd = "\xEF\xBF\xBD";

std::vector<std::string> Definitions(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.definition);
  return out;
}

std::vector<std::string> Headwords(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.headword);
  return out;
}

// Each case: two rows for the same headword; `first` names the definition
// that must come first whatever the insertion order.
TEST(StoreExact, DefinitionQualityOrder) {
  // In each pair `a` must win although `b` is stronger on a rule that ranks lower. In the first,
  // `b` has overlap 9 and the longer text but loses through one U+FFFD. In the last, "사전" is two
  // characters but six bytes and so beats the five bytes of "abcde".
  struct Case {
    const char* name;
    Row a, b;
  } cases[] = {
      {"fewer replacement chars beat overlap and length",
       {.headword = "w", .definition = "short", .overlap = 1},
       {.headword = "w", .definition = "much longer text " + kFffd, .overlap = 9}},
      {"replacement chars counted as EF BF BD, not invalid bytes",
       {.headword = "w", .definition = "bad \xFF\xFE bytes", .overlap = 1},
       {.headword = "w", .definition = "one " + kFffd, .overlap = 9}},
      {"equal replacements: greater overlap",
       {.headword = "w", .definition = kFffd + "x", .overlap = 3},
       {.headword = "w", .definition = kFffd + "much longer", .overlap = 2}},
      {"then longer definition in bytes, not characters",
       {.headword = "w", .definition = "사전", .overlap = 2},
       {.headword = "w", .definition = "abcde", .overlap = 2}},
  };
  for (const Case& c : cases) {
    // Both insertion orders are tried, so a result that merely follows the row order fails one of
    // them.
    for (bool swap : {false, true}) {
      TempDir dir;
      MakeDictionary(dir.file("d.db"), swap ? std::vector<Row>{c.b, c.a} : std::vector<Row>{c.a, c.b});
      auto store = MustOpen(dir.file("d.db"));
      ASSERT_NE(store, nullptr);
      // The blanks around the term must be trimmed, or nothing would match.
      auto got = store->Exact(Context::Background(), "ko-en", " w\t", 10, "");
      ASSERT_TRUE(got.has_value()) << ErrorText(got);
      EXPECT_EQ(Definitions(*got), (std::vector<std::string>{c.a.definition, c.b.definition})) << c.name;
    }
  }
}

TEST(StoreExact, LimitsAndMergeAcrossDatabases) {
  TempDir dir;
  // By the SQL order (overlap desc) each database keeps its best two.
  MakeDictionary(dir.file("1.db"),
                 {{.headword = "w", .definition = "1-five", .overlap = 5},
                  {.headword = "w", .definition = "1-one-a", .overlap = 1},
                  {.headword = "w", .definition = "1-one", .overlap = 1},
                  {.headword = "other", .definition = "x", .overlap = 50},
                  {.headword = "w", .definition = "wrong group", .overlap = 50, .group = "en-ko"}});
  MakeDictionary(dir.file("2.db"), {{.headword = "w", .definition = "2-four", .overlap = 4},
                                    {.headword = "w", .definition = "2-three", .overlap = 3},
                                    {.headword = "w", .definition = "2-one", .overlap = 1}});
  // Freeing each database's pages after reading must not change a result,
  // nor the next lookup on the same store.
  for (PageCache cache : {PageCache::kKeep, PageCache::kFreeAfterRead}) {
    SCOPED_TRACE(cache == PageCache::kKeep ? "pages kept" : "pages freed after reading");
    // Opened anew for each page setting, so the two rounds share the files but not a store.
    auto opened = Store::Open(dir.path(), cache);
    ASSERT_TRUE(opened.has_value()) << ErrorText(opened);
    const std::unique_ptr<Store>& store = *opened;
    const Context ctx = Context::Background();

    // With limit 2 the first file offers overlaps 5 and 1, the second 4 and 3. Merging gives 5, 4,
    // 3, 1, and the limit is applied again to that list, so one file cannot fill the answer by
    // itself.
    auto two = store->Exact(ctx, "ko-en", "w", 2, "");
    ASSERT_TRUE(two.has_value()) << ErrorText(two);
    EXPECT_EQ(Definitions(*two), (std::vector<std::string>{"1-five", "2-four"}));
    // db_index follows the order of the file names: 1.db is 0 and 2.db is 1.
    EXPECT_EQ((*two)[0].db_index, 0);
    EXPECT_EQ((*two)[1].db_index, 1);

    auto three = store->Exact(ctx, "ko-en", "w", 3, "");
    ASSERT_TRUE(three.has_value()) << ErrorText(three);
    EXPECT_EQ(Definitions(*three), (std::vector<std::string>{"1-five", "2-four", "2-three"}));

    // Zero asks for nothing here, unlike in Meaning, where it leaves the result uncut.
    auto zero = store->Exact(ctx, "ko-en", "w", 0, "");
    ASSERT_TRUE(zero.has_value()) << ErrorText(zero);
    EXPECT_TRUE(zero->empty());

    // Any negative limit means no limit: three rows from each file. The row for "other" and the
    // one in the group en-ko stay out in spite of their overlap of 50.
    for (std::int64_t unbounded : {-1, -100}) {
      auto all = store->Exact(ctx, "ko-en", "w", unbounded, "");
      ASSERT_TRUE(all.has_value()) << ErrorText(all);
      EXPECT_EQ(all->size(), 6u);
    }
  }
}

TEST(StorePrefix, HeadwordLengthOrderAndWildcards) {
  TempDir dir;
  // The four-letter words differ in damage and overlap, which decide among equal lengths. "사전"
  // looks shorter than "apple" but takes six bytes against five, so it sorts after it.
  MakeDictionary(dir.file("d.db"), {
                                       {.headword = "dictionary", .definition = "long word", .overlap = 9},
                                       {.headword = "dict", .definition = "short " + kFffd, .overlap = 1},
                                       {.headword = "duct", .definition = "clean", .overlap = 1},
                                       {.headword = "dirt", .definition = "clean, more", .overlap = 2},
                                       {.headword = "사전", .definition = "six bytes", .overlap = 1},
                                       {.headword = "apple", .definition = "five bytes", .overlap = 1},
                                   });
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  // For "d" the shortest headwords lead: "dirt" (clean, overlap 2), "duct" (clean, overlap 1),
  // "dict" (one U+FFFD), then "dictionary". The underscore in "d_ct" stands for any one character,
  // which lets in "duct" but not "dirt".
  struct Case {
    const char* term;
    std::int64_t limit;
    std::vector<std::string> headwords;
  } cases[] = {
      // Equal lengths: fewer U+FFFD first, then greater overlap.
      {"d", 10, {"dirt", "duct", "dict", "dictionary"}},
      {"dict", 10, {"dict", "dictionary"}},
      {"d_ct", 10, {"duct", "dict", "dictionary"}},
      {"d", 1, {"dirt"}},
      // An empty term matches the whole group; lengths count bytes.
      {"", -1, {"dirt", "duct", "dict", "apple", "사전", "dictionary"}},
  };
  for (const Case& c : cases) {
    auto got = store->Prefix(Context::Background(), "ko-en", c.term, c.limit, "");
    ASSERT_TRUE(got.has_value()) << ErrorText(got);
    EXPECT_EQ(Headwords(*got), c.headwords) << c.term;
  }
}

TEST(StoreLookup, SourcePrefixFilter) {
  TempDir dir;
  // Only source and definition length differ, so the longest definition comes first and each
  // filtered list keeps that order.
  MakeDictionary(dir.file("d.db"), {{.headword = "w", .definition = "a", .source = "lingoes_ko_en"},
                                    {.headword = "w", .definition = "bb", .source = "LINGOES_extra"},
                                    {.headword = "w", .definition = "ccc", .source = "naver_ko_en"},
                                    {.headword = "w", .definition = "dddd", .source = "wiktionary_en"}});
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  // The filter is trimmed and ignores case, and blanks alone mean no filter. Pattern characters
  // keep their meaning: "%tion" finds "wiktionary_en" because the percent sign can stand for
  // "wik".
  struct Case {
    const char* prefix;
    std::vector<std::string> definitions;
  } cases[] = {
      {" Lingoes ", {"bb", "a"}},         {"n_ver", {"ccc"}}, {"%tion", {"dddd"}},
      {"  ", {"dddd", "ccc", "bb", "a"}}, {"yahoo", {}},
  };
  const Context ctx = Context::Background();
  for (const Case& c : cases) {
    auto exact = store->Exact(ctx, "ko-en", "w", 10, c.prefix);
    ASSERT_TRUE(exact.has_value()) << ErrorText(exact);
    EXPECT_EQ(Definitions(*exact), c.definitions) << "exact " << c.prefix;
    auto prefix = store->Prefix(ctx, "ko-en", "w", 10, c.prefix);
    ASSERT_TRUE(prefix.has_value()) << ErrorText(prefix);
    EXPECT_EQ(prefix->size(), c.definitions.size()) << "prefix " << c.prefix;
    for (bool fast : {true, false}) {
      // None of the definitions contains the word "w", so these hits come through the headword.
      auto meaning = store->Meaning(ctx, "ko-en", "w", 10, fast, c.prefix);
      ASSERT_TRUE(meaning.has_value()) << ErrorText(meaning);
      EXPECT_EQ(Definitions(*meaning), c.definitions) << "meaning " << c.prefix;
    }
  }
}

TEST(StoreMeaning, CandidateCounts) {
  struct Case {
    // A limit of 30 gives 150 and 360 candidates, or 5 and 12 for each result. A limit of 10 would
    // give 50 and 120 and is raised to the minimum of 100 and 300, which zero and negative limits
    // get as well. The huge limit must stop at INT64_MAX and not overflow.
    std::int64_t limit;
    std::int64_t fast, ranked;
  } cases[] = {
      {0, 100, 300},  {-3, 100, 300}, {1, 100, 300},
      {10, 100, 300}, {30, 150, 360}, {INT64_MAX / 2, INT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeaningCandidates(c.limit, true), c.fast) << c.limit;
    EXPECT_EQ(MeaningCandidates(c.limit, false), c.ranked) << c.limit;
  }
}

TEST(StoreMeaning, UncutResultsHoldEveryDatabasesCandidates) {
  TempDir dir;
  // 400 matches in each file exceed both minimum candidate counts, so the sizes below come from
  // the candidate limit and not from running out of rows.
  std::vector<Row> rows(400, Row{.headword = "w", .definition = "apple pie"});
  MakeDictionary(dir.file("1.db"), rows);
  MakeDictionary(dir.file("2.db"), rows);
  auto store = MustOpen(dir.path());
  ASSERT_NE(store, nullptr);
  // Candidates are taken per file: 100 from each of two makes 200 in fast mode, 300 from each
  // makes 600 in ranked mode. A limit of zero or below returns them all, while 7 cuts the merged
  // list.
  struct Case {
    std::int64_t limit;
    bool fast;
    std::size_t size;
  } cases[] = {{0, true, 200},   {0, false, 600}, {-1, true, 200},
               {-1, false, 600}, {7, true, 7},    {7, false, 7}};
  for (const Case& c : cases) {
    auto got = store->Meaning(Context::Background(), "ko-en", "apple", c.limit, c.fast, "");
    ASSERT_TRUE(got.has_value()) << ErrorText(got);
    EXPECT_EQ(got->size(), c.size) << c.limit << " fast=" << c.fast;
  }
}

// bm25 picks the ranked candidates; the fast mode takes the engine's order.
TEST(StoreMeaning, RankedCandidatesFollowBm25) {
  TempDir dir;
  // One "apple" among 301 words scores far worse in bm25 than the two-word definitions that follow
  // it.
  std::string diluted = "apple";
  for (int i = 0; i < 300; ++i) diluted += " filler" + std::to_string(i);
  std::vector<Row> rows{{.headword = "w", .definition = diluted, .overlap = 9}};
  // 301 rows are one more than the 300 ranked candidates, so exactly one row has to drop out.
  rows.resize(301, Row{.headword = "w", .definition = "apple apple", .overlap = 1});
  MakeDictionary(dir.file("d.db"), rows);
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  auto fast = store->Meaning(Context::Background(), "ko-en", "apple", 1, true, "");
  auto ranked = store->Meaning(Context::Background(), "ko-en", "apple", 1, false, "");
  ASSERT_TRUE(fast.has_value() && ranked.has_value()) << ErrorText(fast) << ErrorText(ranked);
  ASSERT_EQ(fast->size(), 1u);
  ASSERT_EQ(ranked->size(), 1u);
  // As the first row inserted, the long definition is among the fast candidates, and its overlap
  // of 9 then puts it on top. In ranked mode bm25 has left it out before overlap is compared; had
  // it stayed in, it would win there too.
  EXPECT_EQ((*fast)[0].overlap_count, 9);
  EXPECT_EQ((*ranked)[0].overlap_count, 1);
}

// Without planner statistics the fast mode must still take its candidates
// in the full-text engine's order (ascending rowid), not in the order of
// the group index.
TEST(StoreMeaning, FastCandidatesFollowFullTextOrderWithoutStatistics) {
  TempDir dir;
  std::vector<Row> rows;
  for (int i = 0; i < 150; ++i) {  // rowid 1 holds w149, rowid 150 holds w000
    char headword[16];
    // Zero padding makes text order equal number order, which the sort and the first and last
    // checks below rely on.
    std::snprintf(headword, sizeof headword, "w%03d", 149 - i);
    rows.push_back({.headword = headword, .definition = "apple"});
  }
  MakeDictionary(dir.file("d.db"), rows);
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  // With limit 0 the 100 fast candidates come back uncut, so the result shows exactly which rows
  // were picked.
  auto got = store->Meaning(Context::Background(), "ko-en", "apple", 0, true, "");
  ASSERT_TRUE(got.has_value()) << ErrorText(got);
  std::vector<std::string> headwords = Headwords(*got);
  std::sort(headwords.begin(), headwords.end());
  ASSERT_EQ(headwords.size(), 100u);
  // Rowids 1 to 100 hold w149 down to w050. Candidates taken along the group index would run from
  // w000 to w099 instead.
  EXPECT_EQ(headwords.front(), "w050");
  EXPECT_EQ(headwords.back(), "w149");
}

TEST(StoreLookup, StatementAndRowFailures) {
  TempDir dir;
  const std::string insert =
      "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
      "headword, "
      "definition_text, source_dict, license_tag, overlap_count) VALUES";
  // Needs the loose schema, which accepts the NULL that the row reader must then report.
  MakeDb(dir.file("null.db"),
         LooseDictionarySchema() + insert + "('ko-en', 'ko', 'en', 'w', 'w', 'd', 's', NULL, 1);");
  // SQLite keeps text that does not look like a number as text, whatever the column's declared
  // type, so this row can be stored and fails only when read.
  MakeDb(dir.file("text-overlap.db"), std::string(quillix::testing::DictionarySchema()) + insert +
                                          "('ko-en', 'ko', 'en', 'w', 'w', 'd', 's', 'l', 'many');");
  // Has entries but no full-text table: Exact and Prefix must still work, and only Meaning may
  // fail.
  MakeDb(dir.file("no-fts.db"),
         "CREATE TABLE entries(id INTEGER PRIMARY KEY, dictionary_group_id, source_language, "
         "target_language, normalized_headword, headword, definition_text, source_dict, "
         "license_tag, overlap_count);" +
             insert + "('ko-en', 'ko', 'en', 'w', 'w', 'd', 's', 'l', 1);");
  MakeDictionary(dir.file("ok.db"), {{.headword = "w", .definition = "d"}});
  using Lookup = Result<std::vector<Entry>> (*)(const Store&);
  // `result` is the whole error message, or "ok" for a lookup that succeeds. The last case shows
  // that Meaning hands its term to FTS5 as query syntax, so a doubled OR comes back as a syntax
  // error and not as an empty list.
  struct Case {
    const char* file;
    Lookup lookup;
    std::string result;
  } cases[] = {
      {"null.db", [](const Store& s) { return s.Exact(Context::Background(), "ko-en", "w", 5, ""); },
       "scan entry: column 7 \"license_tag\" is NULL"},
      {"text-overlap.db", [](const Store& s) { return s.Prefix(Context::Background(), "ko-en", "w", 5, ""); },
       "scan entry: column 8 \"overlap_count\" is not an integer"},
      {"no-fts.db",
       [](const Store& s) { return s.Meaning(Context::Background(), "ko-en", "w", 5, true, ""); },
       "query entries: no such table: entries_fts"},
      {"no-fts.db", [](const Store& s) { return s.Exact(Context::Background(), "ko-en", "w", 5, ""); }, "ok"},
      {"no-fts.db", [](const Store& s) { return s.Prefix(Context::Background(), "ko-en", "w", 5, ""); },
       "ok"},
      {"ok.db",
       [](const Store& s) { return s.Meaning(Context::Background(), "ko-en", "a OR OR b", 5, false, ""); },
       "query entries: fts5: syntax error near \"OR\""},
  };
  for (const Case& c : cases) {
    auto store = MustOpen(dir.file(c.file));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ErrorText(c.lookup(*store)), c.result) << c.file;
  }
}

TEST(StoreLookup, DoneContextFailsEveryStatement) {
  TempDir dir;
  MakeDictionary(dir.file("d.db"), {{.headword = "w", .definition = "d", .overlap = 2}},
                 {{.normalized = "w", .source = "s", .definition = "d"}});
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  // Fetched while the context is still good, because the duplicates call below needs a real entry.
  auto entries = store->Exact(Context::Background(), "ko-en", "w", 1, "");
  ASSERT_TRUE(entries.has_value() && entries->size() == 1) << ErrorText(entries);

  // A negative timeout puts the deadline in the past, so the context is done from the start and no
  // sleep is needed.
  const Context expired = Context::WithTimeout(Context::Background(), std::chrono::nanoseconds(-1));
  // Cancelling this context ends only itself: other calls to Background() give contexts that stay
  // usable.
  const Context canceled = Context::Background();
  canceled.Cancel();
  for (const auto& [ctx, text, kind] :
       {std::tuple{expired, "context deadline exceeded", ErrorKind::kDeadlineExceeded},
        std::tuple{canceled, "context canceled", ErrorKind::kCanceled}}) {
    auto exact = store->Exact(ctx, "ko-en", "w", 1, "");
    EXPECT_EQ(ErrorText(exact), std::string("query entries: ") + text);
    // The kind must survive the added "query entries: " text, so callers can tell a cancellation
    // from a passed deadline without reading the message.
    EXPECT_TRUE(!exact && exact.error().Is(kind));
    EXPECT_EQ(ErrorText(store->Meaning(ctx, "ko-en", "w", 1, false, "")),
              std::string("query entries: ") + text);
    EXPECT_EQ(ErrorText(store->Groups(ctx)), std::string("query groups: ") + text);
    EXPECT_EQ(ErrorText(DuplicatesForEntry(*store, ctx, "", (*entries)[0])),
              std::string("query duplicates: ") + text);
  }
}

// A statement still running when the deadline passes is interrupted and
// reports the deadline, not SQLite's "interrupted".
TEST(StoreLookup, DeadlineInterruptsRunningStatement) {
  TempDir dir;
  // 100000 rows in one group make a statement that should run well beyond 5 ms once all of them
  // have to be read and sorted.
  MakeDb(
      dir.file("big.db"),
      std::string(quillix::testing::DictionarySchema()) +
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
          "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
          "headword, definition_text, source_dict, license_tag, overlap_count) "
          "SELECT 'ko-en', 'ko', 'en', 'w' || i, 'w' || i, hex(randomblob(20)), 's', 'l', i % 7 FROM n;");
  auto store = MustOpen(dir.file("big.db"));
  ASSERT_NE(store, nullptr);
  // Created after the store is open, so opening the file does not use up the 5 ms.
  const Context ctx = Context::WithTimeout(Context::Background(), std::chrono::milliseconds(5));
  // An empty term and no limit ask for the whole group, which gives the deadline the most work to
  // interrupt.
  auto got = store->Prefix(ctx, "ko-en", "", -1, "");
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().Is(ErrorKind::kDeadlineExceeded)) << got.error().message();
  // Only the end is compared, which leaves open at what stage the deadline struck.
  EXPECT_TRUE(got.error().message().ends_with("context deadline exceeded")) << got.error().message();
}

}  // namespace
}  // namespace quillix::db
