/*
 * Checks the limits on the size of a full-text query. The term count is compared with SQLite's own
 * tokenizer, which it may exceed but not fall below, as too low a count would let long queries
 * through. The limits are then tried at and just past their values, and last through Find, to show
 * which kinds of lookup they apply to and when.
 */
#include "lookup/query_bounds.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/dict_fixture.h"
#include "lookup/lookup.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// The tokens SQLite's own tokenizer of the dictionaries makes of `text`.
int SqliteTokens(sqlite3* db, const std::string& text) {
  sqlite3_stmt* stmt = nullptr;
  // Emptied first, so that the count covers this text alone.
  sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &stmt, nullptr);
  // SQLITE_STATIC makes no copy, so the text must stay alive until the statement is finalized,
  // which happens before this function returns.
  sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "SELECT count(*) FROM v", -1, &stmt, nullptr);
  sqlite3_step(stmt);
  const int n = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

TEST(QueryBounds, TermsAreNeverFewerThanTheTokenizerFinds) {
  struct Row {
    std::string text;
    std::size_t terms;
  };
  // A run of ASCII letters and digits counts as one term, each other code point outside ASCII as
  // one more, and ASCII punctuation only separates. "cat사전dog" is 1 + 2 + 1 = 4. Query syntax is
  // not parsed, so OR and NEAR count as words.
  const std::vector<Row> rows = {
      {"", 0},
      {"cat", 1},
      {"x1y2", 1},
      {"cat OR dog", 3},
      {"NEAR(cat dog, 5)", 4},
      {"a_b", 2},
      {"\"a.b-c\"", 3},
      {"cat* ^dog col:fish", 4},
      {"사전", 2},
      {"cat사전dog", 4},
      {"a\u3001b\u3001c", 5},      // ideographic commas split words
      {"e\u0301t\u00e9", 4},       // a combining mark, a precomposed letter
      {"Stra\u00dfe \u00a0x", 5},  // sharp s, no-break space
      {"\U0001F600 \u200d", 2},    // emoji, zero-width joiner
      {"\xff\xfe"
       "ab\x80",
       4},  // invalid bytes count one each
      {"***()", 0},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // The instance form of fts5vocab has one row for each occurrence of a token, so repeated words
  // are counted each time.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE VIRTUAL TABLE t USING fts5(x);"
                         "CREATE VIRTUAL TABLE v USING fts5vocab(t, instance);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const Row& r : rows) {
    EXPECT_EQ(CountFullTextTerms(r.text), r.terms) << r.text;
    EXPECT_GE(CountFullTextTerms(r.text), static_cast<std::size_t>(SqliteTokens(db, r.text))) << r.text;
  }
  sqlite3_close(db);
}

TEST(QueryBounds, RefusesPastEitherBound) {
  // n words take 2n - 1 bytes, so 256 words are 511 bytes and meet only the term limit. A run of
  // 4096 letters is one term and meets only the byte limit.
  const auto words = [](std::size_t n) {
    std::string s = "w";
    for (std::size_t i = 1; i < n; ++i) s += " w";
    return s;
  };
  EXPECT_TRUE(CheckFullTextQuery(words(kMaxFullTextQueryTerms)));
  EXPECT_TRUE(CheckFullTextQuery(std::string(kMaxFullTextQueryBytes, 'w')));
  // The messages spell out both limits, so changing either constant means changing these texts.
  const struct {
    std::string query, error;
  } refused[] = {
      {words(kMaxFullTextQueryTerms + 1), "full-text query too long: 257 terms (at most 256)"},
      {std::string(kMaxFullTextQueryBytes + 1, 'w'), "full-text query too long: 4097 bytes (at most 4096)"},
      {std::string(1 << 20, 'w'), "full-text query too long: 1048576 bytes (at most 4096)"},
  };
  for (const auto& r : refused) {
    const Status st = CheckFullTextQuery(r.query);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), r.error);
    EXPECT_TRUE(st.error().Is(ErrorKind::kInvalidArgument));
  }
}

// The bound is checked on the query as the store would take it (trimmed)
// and before any database is asked: this one has no full-text table, so
// asking it fails differently.
TEST(QueryBounds, FindRefusesBeforeAskingTheStore) {
  TempDir dir;
  MakeDictionary(dir.file("d.db"), {{.headword = "w", .definition = "w"}});
  MakeDb(dir.file("d.db"), "DROP TABLE entries_fts;");
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  struct Row {
    Kind kind;
    std::string term, error;
  };
  // The padded term has 10001 bytes but only 1 after trimming, so it passes the limit and reaches
  // the missing table. Exact and prefix lookups take 5000 bytes without an error because the limit
  // covers meaning searches only.
  const std::vector<Row> rows = {
      {Kind::kMeaning, std::string(5000, 'w'), "full-text query too long: 5000 bytes (at most 4096)"},
      {Kind::kMeaning, std::string(5000, ' ') + "w" + std::string(5000, ' '),
       "query entries: no such table: entries_fts"},
      {Kind::kExact, std::string(5000, 'w'), ""},
      {Kind::kPrefix, std::string(5000, 'w'), ""},
  };
  for (const Row& r : rows) {
    auto outcome = Find(Context::Background(), *store, {.kind = r.kind, .group = "ko-en", .term = r.term});
    EXPECT_EQ(outcome ? "" : outcome.error().message(), r.error);
  }
}

}  // namespace
}  // namespace quillix::lookup
