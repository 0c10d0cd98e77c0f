/*
 * Runs Find against small dictionaries built in a temporary directory and compares the hits, with
 * their duplicates, as lines of text. Failure has two levels: when the lookup itself fails, Find
 * returns an error and no outcome, but when only a query for duplicates fails, the outcome keeps
 * its hits, the error and the position reached. The tests also cover the second attempt that
 * follows an empty result.
 */
#include "lookup/lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/dict_fixture.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// One line per hit: "<definition>: <source>=<definition>, ...".
std::vector<std::string> Summary(const Outcome& outcome) {
  std::vector<std::string> out;
  for (const Hit& h : outcome.hits) {
    // A hit without duplicates ends in the bare colon, as in "alpha:". Duplicates keep the order
    // Find gave them, so the comparisons check order as well.
    std::string line = h.entry.definition + ":";
    for (const db::DuplicateEntry& d : h.duplicates) line += " " + d.source_dict + "=" + d.definition;
    out.push_back(line);
  }
  return out;
}

// Two databases that share the entry "pab"; each holds its own duplicates.
// "pa" has a raw row but an overlap count of 1, so it is never asked for.
void MakeDictionaries(const TempDir& dir, bool second_broken) {
  // The raw row "never shown" is a trap: it would appear in the prefix results if duplicates were
  // fetched for an entry whose overlap count is 1.
  MakeDictionary(dir.file("d/1.db"),
                 {{.headword = "pa", .definition = "alpha", .source = "lingoes_a"},
                  {.headword = "pab", .definition = "beta one", .overlap = 2, .source = "lingoes_a"},
                  {.headword = "pabc", .definition = "gamma", .source = "naver_a"}},
                 {{.normalized = "pa", .source = "lingoes_a", .definition = "never shown"},
                  {.normalized = "pab", .source = "lingoes_a", .definition = "one"},
                  {.normalized = "pab", .source = "naver_b", .definition = "naver one"}});
  MakeDictionary(dir.file("d/2.db"),
                 {{.headword = "pab", .definition = "beta two", .overlap = 2, .source = "lingoes_c"}},
                 {{.normalized = "pab", .source = "lingoes_c", .definition = "two"},
                  {.normalized = "pab", .source = "naver_c", .definition = "naver two"}});
  // Has to follow the creation of the same database. Entries can still be read from it, and only
  // the query for duplicates fails.
  if (second_broken) MakeDb(dir.file("d/2.db"), "DROP TABLE raw_entries;");
}

TEST(Find, AttachesEachEntrysOwnDuplicates) {
  TempDir dir;
  MakeDictionaries(dir, false);
  auto store = MustOpen(dir.file("d"));
  ASSERT_NE(store, nullptr);
  // The hit from 1.db comes first, and neither hit shows a duplicate held by the other database.
  const std::vector<std::string> both_pab = {"beta one: lingoes_a=one naver_b=naver one",
                                             "beta two: lingoes_c=two naver_c=naver two"};
  // The prefix "pa" matches three entries in the first database and one in the second, yet limit =
  // 2 gives two hits in all, so the limit holds for the whole store. A group without entries is a
  // success with no hits.
  const struct {
    Request request;
    std::vector<std::string> want;
  } cases[] = {
      {{.kind = Kind::kExact, .group = "ko-en", .term = "pab"}, both_pab},
      {{.kind = Kind::kMeaning, .group = "ko-en", .term = "beta"}, both_pab},
      {{.kind = Kind::kMeaning, .group = "ko-en", .term = "beta", .ranked = true}, both_pab},
      {{.kind = Kind::kPrefix, .group = "ko-en", .term = "pa", .limit = 2},
       {"alpha:", "beta one: lingoes_a=one naver_b=naver one"}},
      // The source prefix filters the entries and their duplicates alike.
      {{.kind = Kind::kExact, .group = "ko-en", .term = "pab", .source_prefix = "lingoes"},
       {"beta one: lingoes_a=one", "beta two: lingoes_c=two"}},
      {{.kind = Kind::kExact, .group = "en-ko", .term = "pab"}, {}},
  };
  for (const auto& c : cases) {
    auto outcome = Find(Context::Background(), *store, c.request);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_FALSE(outcome->error.has_value());
    // Without a failure the position equals the number of hits, which is 0 for an empty result.
    EXPECT_EQ(outcome->stopped_at, outcome->hits.size());
    EXPECT_EQ(Summary(*outcome), c.want) << c.request.term;
  }
}

TEST(Find, FailedDuplicatesQueryKeepsEveryHitAndWhereItStopped) {
  TempDir dir;
  MakeDictionaries(dir, true);
  auto store = MustOpen(dir.file("d"));
  ASSERT_NE(store, nullptr);
  auto outcome = Find(Context::Background(), *store, {.kind = Kind::kExact, .group = "ko-en", .term = "pab"});
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  ASSERT_TRUE(outcome->error.has_value());
  EXPECT_THAT(outcome->error->message(), ::testing::StartsWith("query duplicates: "));
  // Positions count from 0: hit 0 has its duplicates, and the query for hit 1 is the one that
  // failed. That hit stays in the list without any.
  EXPECT_EQ(outcome->stopped_at, 1u);
  EXPECT_EQ(Summary(*outcome),
            (std::vector<std::string>{"beta one: lingoes_a=one naver_b=naver one", "beta two:"}));
}

// A lookup that finds nothing runs once more with the term in NFC and lower
// case (meaning: NFC only).
TEST(Find, EmptyLookupRetriedWithNormalisedTerm) {
  TempDir dir;
  // "Apple" is stored with a capital in its normalized field, so a search for it succeeds as
  // typed. A second attempt in lower case would add or return "fruit", which makes an unneeded
  // retry visible.
  MakeDictionary(dir.file("n.db"),
                 {{.headword = "Korean", .definition = "a language", .normalized = "korean"},
                  {.headword = "Straße", .definition = "street", .normalized = "straße"},
                  {.headword = "사전", .definition = "a word book"},
                  {.headword = "Apple", .definition = "capital", .normalized = "Apple"},
                  {.headword = "apple", .definition = "fruit"}});
  auto store = MustOpen(dir.file("n.db"));
  ASSERT_NE(store, nullptr);
  // Five separate letters of three bytes each, 15 bytes in all. The prefix case cuts at 6, after
  // two whole letters, which NFC joins into 사; a cut that is not a multiple of 3 would split a
  // letter.
  const std::string nfd = "\u1109\u1161\u110C\u1165\u11AB";  // 사전 as macOS writes it
  const struct {
    Request request;
    std::vector<std::string> want;
  } cases[] = {
      {{.kind = Kind::kExact, .term = " Korean "}, {"a language:"}},
      {{.kind = Kind::kExact, .term = "STRAßE"}, {"street:"}},
      {{.kind = Kind::kExact, .term = nfd}, {"a word book:"}},
      {{.kind = Kind::kPrefix, .term = "KOR"}, {"a language:"}},
      {{.kind = Kind::kPrefix, .term = nfd.substr(0, 6)}, {"a word book:"}},
      // Lower case would make OR a word that every match must hold.
      {{.kind = Kind::kMeaning, .term = nfd + " OR zzz"}, {"a word book:"}},
      // Only an empty result is retried.
      {{.kind = Kind::kExact, .term = "Apple"}, {"capital:"}},
      {{.kind = Kind::kExact, .term = "Nothing"}, {}},
  };
  // Taken by value because the group is filled in here and the table is const.
  for (auto c : cases) {
    c.request.group = "ko-en";
    auto outcome = Find(Context::Background(), *store, c.request);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(Summary(*outcome), c.want) << c.request.term;
  }
}

TEST(Find, FailedLookupIsAnError) {
  TempDir dir;
  MakeDictionaries(dir, false);
  auto store = MustOpen(dir.file("d"));
  ASSERT_NE(store, nullptr);
  const Context canceled = Context::Background();
  // Cancelled before the call, so the search for entries itself fails and there is no partial
  // outcome to return.
  canceled.Cancel();
  auto outcome = Find(canceled, *store, {.kind = Kind::kPrefix, .group = "ko-en", .term = "pa"});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(outcome.error().Is(ErrorKind::kCanceled)) << outcome.error().message();
}

}  // namespace
}  // namespace quillix::lookup
