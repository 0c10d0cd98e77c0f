// Lookups keep only the best `limit` rows of all databases as the rows
// stream in: the result must be the best of the whole list, and a row that
// is not kept is still checked.
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "db/entry_order.h"
#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

using Keys = std::tuple<std::size_t, std::int64_t, std::size_t>;  // U+FFFD, -overlap, -length

std::vector<Keys> QualityKeys(const std::vector<Entry>& entries) {
  std::vector<Keys> keys;
  for (const Entry& e : entries)
    keys.emplace_back(CountReplacementChars(e.definition), -e.overlap_count, ~e.definition.size());
  return keys;
}

// Every file holds no more rows than the limit, so its statement cuts
// nothing and the kept rows must be the best of the merged list.
TEST(BestEntries, KeepsTheBestOfAllDatabases) {
  constexpr std::int64_t kLimit = 6;
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    for (const char* file : {"1.db", "2.db", "3.db"}) {
      std::vector<Row> rows;
      for (int i = 0; i < kLimit; ++i) {
        std::string definition(1 + rng() % 8, 'x');
        for (unsigned bad = rng() % 3; bad > 0; --bad) definition += "\xEF\xBF\xBD";
        rows.push_back(
            {.headword = "w", .definition = definition, .overlap = static_cast<std::int64_t>(1 + rng() % 3)});
      }
      MakeDictionary(dir.file(file), rows);
    }
    auto store = MustOpen(dir.path());
    ASSERT_NE(store, nullptr);
    auto all = store->Exact(Context::Background(), "ko-en", "w", -1, "");
    auto best = store->Exact(Context::Background(), "ko-en", "w", kLimit, "");
    ASSERT_TRUE(all && best);
    ASSERT_EQ(all->size(), 3u * kLimit);
    std::vector<Keys> want = QualityKeys(*all);
    want.resize(kLimit);
    EXPECT_EQ(QualityKeys(*best), want) << "round " << round;
  }
}

TEST(BestEntries, RowsNotKeptAreStillChecked) {
  TempDir dir;
  MakeDb(dir.file("d.db"), LooseDictionarySchema() +
                               "INSERT INTO entries(dictionary_group_id, source_language, target_language, "
                               "normalized_headword, headword, definition_text, source_dict, license_tag, "
                               "overlap_count) VALUES ('ko-en', 'ko', 'en', 'w', 'w', 'good', 's', 'l', 9), "
                               "('ko-en', 'ko', 'en', 'w', 'w', 'worse', 's', NULL, 1);"
                               "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');");
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(ErrorText(store->Exact(Context::Background(), "ko-en", "w", 1, "")),
            "ok");  // the statement's LIMIT 1 never reads the second row
  EXPECT_EQ(ErrorText(store->Meaning(Context::Background(), "ko-en", "worse OR good", 1, true, "")),
            "scan entry: column 7 \"license_tag\" is NULL");
}

}  // namespace
}  // namespace quillix::db
