// The headwords in memory: every key of a group once, with the files that
// hold it, read in batches and by scans; the builds that fail leave the
// group to the walk in the files.
#include "lookup/headword_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/dict_fixture.h"
#include "lookup/near_misses.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// A word per number: letters and Hangul syllables, so that the keys of a
// file span more than one batch and more than one script.
std::string Word(int n) {
  std::string w;
  for (int i = n; i > 0 || w.empty(); i /= 7) {
    static const char* const kParts[] = {"a", "b", "é", "사", "전", "z", "가"};
    w += kParts[i % 7];
  }
  return w;
}

std::vector<Row> Rows(int from, int to, int step, const std::string& group = "ko-en") {
  std::vector<Row> rows;
  for (int n = from; n < to; n += step) rows.push_back({.headword = Word(n), .group = group});
  return rows;
}

// Every key of the group in memory, with the files that hold it.
std::map<std::string, std::set<std::size_t>> Held(const GroupHeadwords& keys) {
  std::map<std::string, std::set<std::size_t>> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(i == 0 || keys.key(i - 1) < keys.key(i)) << i;
    std::vector<std::size_t> dbs;
    keys.AppendHolders(i, dbs);
    out[std::string(keys.key(i))].insert(dbs.begin(), dbs.end());
  }
  return out;
}

TEST(HeadwordIndex, EveryKeyOnceWithTheFilesThatHoldIt) {
  TempDir dir;
  // 1.db: batches through its index, each key twice, and a key too long to
  // be a near miss; 2.db: a scan (no index), partly the same keys; 3.db: the
  // other group alone.
  std::vector<Row> first = Rows(0, 9000, 1), twice = Rows(0, 9000, 1);
  first.insert(first.end(), twice.begin(), twice.end());
  first.push_back({.headword = std::string(kMaxNearMissKeyBytes + 1, 'a')});
  first.push_back({.headword = std::string(kMaxNearMissKeyBytes, 'a')});
  MakeDictionary(dir.file("d/1.db"), first);
  MakeDictionary(dir.file("d/2.db"), Rows(8000, 12000, 3));
  MakeDb(dir.file("d/2.db"), "DROP INDEX idx_entries_group_norm;");
  MakeDictionary(dir.file("d/3.db"), Rows(0, 50, 1, "en-ko"));
  auto store = MustOpen(dir.file("d"));
  ASSERT_NE(store, nullptr);

  std::map<std::string, std::set<std::size_t>> want, want_en;
  for (int n = 0; n < 9000; ++n) want[Word(n)].insert(0);
  want[std::string(kMaxNearMissKeyBytes, 'a')].insert(0);
  for (int n = 8000; n < 12000; n += 3) want[Word(n)].insert(1);
  for (int n = 0; n < 50; ++n) want_en[Word(n)].insert(2);

  HeadwordIndex index(*store);
  EXPECT_EQ(index.Find("ko-en"), nullptr);
  const Status built = index.Build(Context::Background());
  ASSERT_TRUE(built) << built.error().message();
  ASSERT_NE(index.Find("ko-en"), nullptr);
  ASSERT_NE(index.Find("en-ko"), nullptr);
  EXPECT_EQ(index.Find("en-en"), nullptr);
  EXPECT_EQ(Held(*index.Find("ko-en")), want);
  EXPECT_EQ(Held(*index.Find("en-ko")), want_en);
  const HeadwordIndex::Size size = index.size();
  EXPECT_EQ(size.groups, 2u);
  EXPECT_EQ(size.keys, want.size() + want_en.size());
  EXPECT_GT(size.bytes, 0u);

  // The walk in memory and the walk in the files agree across batches.
  for (const std::string term : {"사전a", "zzab", "b가é", "aéz전"}) {
    auto in_files = NearMisses(Context::Background(), *store, "ko-en", term, 50, "", nullptr, nullptr);
    auto in_memory = NearMisses(Context::Background(), *store, "ko-en", term, 50, "", &index, nullptr);
    ASSERT_TRUE(in_files && in_memory) << term;
    ASSERT_FALSE(in_files->empty()) << term;
    ASSERT_EQ(in_files->size(), in_memory->size()) << term;
    for (std::size_t i = 0; i < in_files->size(); ++i)
      EXPECT_EQ((*in_files)[i].normalized_headword, (*in_memory)[i].normalized_headword) << term << " #" << i;
  }
}

// A build that cannot finish publishes nothing of the group it was reading;
// suggestions still come from the files.
TEST(HeadwordIndex, FailedBuildsLeaveTheWalkInTheFiles) {
  TempDir dir;
  MakeDictionary(dir.file("d/1.db"), {{.headword = "사전"}, {.headword = "dict", .group = "en-ko"}});
  MakeDictionary(dir.file("broken/1.db"), {{.headword = "사전"}});
  MakeDb(dir.file("broken/2.db"), "CREATE TABLE other(x);");
  auto store = MustOpen(dir.file("d"));
  auto broken = MustOpen(dir.file("broken"));
  ASSERT_TRUE(store && broken);
  const Context canceled = Context::Background();
  canceled.Cancel();
  const struct {
    const char* name;
    const db::Store* store;
    std::size_t max_bytes;
    const Context& ctx;
    const char* error;
  } cases[] = {
      {"no memory to spare", store.get(), 0, Context::Background(),
       "headword index (en-ko): more headwords than 0 MiB of memory hold"},
      {"a file without entries", broken.get(), HeadwordIndex::kDefaultMaxBytes, Context::Background(),
       "headword index: query groups: no such table: entries"},
      {"stopped", store.get(), HeadwordIndex::kDefaultMaxBytes, canceled,
       "headword index: query groups: context canceled"},
  };
  for (const auto& c : cases) {
    HeadwordIndex index(*c.store, c.max_bytes);
    const Status built = index.Build(c.ctx);
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error().message(), c.error) << c.name;
    EXPECT_EQ(index.Find("ko-en"), nullptr) << c.name;
    EXPECT_EQ(index.size().groups, 0u) << c.name;
    if (c.store == broken.get()) continue;
    auto got = NearMisses(Context::Background(), *c.store, "ko-en", "사잔", 5, "", &index, nullptr);
    ASSERT_TRUE(got) << c.name;
    ASSERT_EQ(got->size(), 1u) << c.name;
    EXPECT_EQ(got->front().headword, "사전") << c.name;
  }
}

}  // namespace
}  // namespace quillix::lookup
