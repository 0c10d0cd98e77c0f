// Exact lookups read unordered (db/exact_rows.h) against the ordered
// statement they stand for: on random rows with ties in both sort keys,
// values of every storage class, NULs and broken UTF-8, over two files and
// limits on both sides of the match count, the same entries in the same
// order, or the same error.
#include "db/exact_rows.h"

#include <random>

#include "db/statements.h"
#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

// The lookup as the ordered statement alone gives it.
Result<std::vector<Entry>> OrderedExact(const std::vector<std::string>& paths, std::string_view term,
                                        std::int64_t limit, std::string_view pattern) {
  const Context ctx = Context::Background();
  BestEntries best(EntryOrder::kDefinitionQuality, limit);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto conn = Connection::Open(paths[i]);
    if (!conn) return Fail(conn.error());
    std::vector<sqlite::Arg> args{std::string("ko-en"), std::string(term)};
    if (!pattern.empty()) args.emplace_back(std::string(pattern));
    args.emplace_back(limit);
    if (Status st = OfferRows(**conn, ctx, ExactSql(!pattern.empty()), args, best, i); !st)
      return Fail(st.error());
  }
  return best.Take();
}

std::string Describe(const Result<std::vector<Entry>>& r) {
  if (!r) return "error: " + r.error().message();
  std::string out;
  for (const Entry& e : *r)
    out += std::to_string(e.db_index) + "|" + e.source_dict + "|" + std::to_string(e.overlap_count) + "|" +
           e.definition + "\n";
  return out;
}

// A random row of headword `w`: overlap counts mostly 1-3, now and then
// text, real or NULL; definitions of equal character length and different
// bytes, with NULs, U+FFFD or broken UTF-8, now and then a BLOB or NULL.
std::string RandomRow(std::mt19937& rng, int id, bool odd_values) {
  static const char* kDefinitions[] = {"'ab'",
                                       "'cd'",
                                       "'é'",
                                       "'가나'",
                                       "'ab' || char(0) || 'zz'",
                                       "'x' || char(65533)",
                                       "cast(x'61ff62' AS TEXT)",
                                       "cast(x'80' AS TEXT)",
                                       "'a'",
                                       "'abc'"};
  static const char* kOdd[] = {"x'6162'", "NULL", "12"};
  static const char* kOddOverlap[] = {"'2'", "2.5", "NULL", "2.0"};
  const bool odd = odd_values && rng() % 9 == 0;
  const std::string definition = odd && rng() % 2 ? kOdd[rng() % 3] : kDefinitions[rng() % 10];
  const std::string overlap = odd && rng() % 2 ? kOddOverlap[rng() % 4] : std::to_string(1 + rng() % 3);
  const std::string source = rng() % 2 ? "'lingoes_ko_en'" : "'other_ko_en'";
  return "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
         "headword, definition_text, source_dict, license_tag, overlap_count) VALUES ('ko-en', 'ko', 'en', "
         "'w', "
         "'w" +
         std::to_string(id) + "', " + definition + ", " + source + ", 'cc', " + overlap + ");";
}

TEST(ExactRows, SameEntriesAsTheOrderedStatement) {
  std::mt19937 rng(20261231);
  for (int round = 0; round < 60; ++round) {
    TempDir dir;
    const bool odd_values = round % 3 == 2;
    std::vector<std::string> paths;
    for (const char* name : {"a.db", "b.db"}) {
      paths.push_back(dir.file(name));
      std::string sql = "BEGIN;" + LooseDictionarySchema();
      const int rows = static_cast<int>(rng() % 9);
      for (int i = 0; i < rows; ++i) sql += RandomRow(rng, i, odd_values);
      MakeDb(paths.back(), sql + "COMMIT;");
    }
    auto store = MustOpen(dir.path());
    ASSERT_NE(store, nullptr);
    for (const std::int64_t limit : {1, 2, 3, 5, 8, 1000, 1001, 0, -1}) {
      for (const std::string_view prefix : {"", "lingoes"}) {
        const std::string pattern = prefix.empty() ? "" : std::string(prefix) + "%";
        const auto want = OrderedExact(paths, "w", limit, pattern);
        const auto got = store->Exact(Context::Background(), "ko-en", "w", limit, prefix);
        ASSERT_EQ(Describe(got), Describe(want))
            << "round " << round << ", limit " << limit << ", prefix " << prefix;
      }
    }
  }
}

TEST(ExactRows, SqliteTextLength) {
  const struct {
    std::string_view text;
    std::size_t want;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"가나", 2},
      {"é", 1},
      {std::string_view("ab\0cd", 5), 2},
      {"\x80\x80", 2},
      {"a\xC3", 2},
      {"\xF0\x9F\x98\x80!", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(SqliteTextLength(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace quillix::db
