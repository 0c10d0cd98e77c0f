// The headwords in memory: every key of a group once, with the files that
// hold it, read in batches and by scans; the builds that fail leave the
// group to the walk in the files; a file that changed is walked in the file
// until its keys are read again.
#include "lookup/headword_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/dict_fixture.h"
#include "lookup/near_misses.h"
#include "support/lookup/suggestions_text.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT
using quillix::testing::MakeWal;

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

// Sets the file's modification time a minute back, as for a file written
// long ago: a write from now on then changes its stamp whatever the tick of
// the clock, so the index has no reason to read it again once settled.
void Age(const std::string& path) {
  const auto past = std::chrono::system_clock::now() - std::chrono::minutes(1);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(past.time_since_epoch()).count();
  const timespec t{.tv_sec = ns / 1'000'000'000, .tv_nsec = ns % 1'000'000'000};
  const timespec times[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The suggestions of the store's walk (over `index`, when not null).
std::string Suggested(const db::Store& store, const HeadwordIndex* index, const std::string& term) {
  return testing::SuggestionsText(
      NearMisses(Context::Background(), store, "ko-en", term, 20, "", index, nullptr));
}

class ChangedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDictionary(one_,
                   {{.headword = "사전", .definition = "1"}, {.headword = "사건"}, {.headword = "apple"}});
    // In WAL mode, with a commit in the log: read through it, not as immutable.
    MakeDictionary(two_, {{.headword = "사전", .definition = "22"}});
    MakeWal(two_, InsertSql({{.headword = "dictionary"}}));
    for (const std::string& path : {one_, two_, two_ + "-wal"}) Age(path);
    store_ = MustOpen(dir_.file("d"));
    ASSERT_NE(store_, nullptr);
  }

  // The suggestions of `index` are those of the walk in the files of the
  // same store, and where it reads the files at their paths (it keeps one
  // replaced by rename), those of a store opened now, as a new process
  // would; what is in memory is what a new index would read.
  void Check(const HeadwordIndex& index, const std::string& when, bool at_paths) {
    SCOPED_TRACE(when);
    auto fresh = MustOpen(dir_.file("d"));
    ASSERT_NE(fresh, nullptr);
    for (const std::string term : {"사잔", "사거", "사관", "사저", "appel", "dictionery", "dictionaries"}) {
      const std::string in_files = Suggested(*store_, nullptr, term);
      EXPECT_EQ(Suggested(*store_, &index, term), in_files) << term;
      if (at_paths) {
        EXPECT_EQ(in_files, Suggested(*fresh, nullptr, term)) << term;
      }
    }
    const auto keys = index.Find("ko-en");
    ASSERT_NE(keys, nullptr);
    if (!index.Current(*keys, 0) || !index.Current(*keys, 1)) return;
    HeadwordIndex anew(*store_);
    ASSERT_TRUE(anew.Build(Context::Background()));
    EXPECT_EQ(Held(*keys), Held(*anew.Find("ko-en")));
    EXPECT_EQ(index.size().keys, anew.size().keys);
  }

  bool AllCurrent(const HeadwordIndex& index) {
    const auto keys = index.Find("ko-en");
    return keys && index.Current(*keys, 0) && index.Current(*keys, 1);
  }

  TempDir dir_;
  const std::string one_ = dir_.file("d/1.db"), two_ = dir_.file("d/2.db");
  std::unique_ptr<db::Store> store_;
};

TEST_F(ChangedFiles, WalkedInTheFileUntilReadAgain) {
  HeadwordIndex index(*store_, HeadwordIndex::kDefaultMaxBytes, std::chrono::milliseconds(0));
  ASSERT_TRUE(index.Build(Context::Background()));
  // Unchanged: looked at on every lookup here, and still used.
  for (int round = 0; round < 3; ++round) {
    Check(index, "unchanged", true);
    EXPECT_TRUE(AllCurrent(index));
  }
  const struct {
    const char* name;
    std::function<void()> change;
    std::size_t db;
    bool renamed;
  } changes[] = {
      {"a headword added", [&] { MakeDb(one_, InsertSql({{.headword = "사과"}})); }, 0, false},
      {"a headword removed", [&] { MakeDb(one_, "DELETE FROM entries WHERE headword = '사건';"); }, 0, false},
      {"a commit to the log",
       [&] {
         MakeWal(two_, "DELETE FROM entries WHERE headword = '사전';" + InsertSql({{.headword = "사정"}}));
       },
       1, false},
      {"replaced by rename",
       [&] {
         MakeDictionary(one_ + ".new", {{.headword = "사관"}, {.headword = "apples"}});
         std::filesystem::rename(one_ + ".new", one_);
       },
       0, true},
  };
  for (const auto& c : changes) {
    c.change();
    if (c.db == 0) {
      Age(one_);
    } else {
      for (const std::string& path : {two_, two_ + "-wal"}) Age(path);
    }
    const auto keys = index.Find("ko-en");
    ASSERT_NE(keys, nullptr) << c.name;
    EXPECT_FALSE(index.Current(*keys, c.db)) << c.name;
    EXPECT_TRUE(index.Current(*keys, 1 - c.db)) << c.name;
    Check(index, std::string(c.name) + ", at once", !c.renamed);
    ASSERT_TRUE(index.Build(Context::Background())) << c.name;
    EXPECT_TRUE(AllCurrent(index)) << c.name;
    Check(index, std::string(c.name) + ", read again", !c.renamed);
  }
}

TEST_F(ChangedFiles, ReadAgainInTheBackground) {
  HeadwordIndex index(*store_, HeadwordIndex::kDefaultMaxBytes, std::chrono::milliseconds(0));
  index.BuildInBackground();
  const auto wait_current = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!AllCurrent(index) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return AllCurrent(index);
  };
  ASSERT_TRUE(wait_current());
  MakeDb(one_, InsertSql({{.headword = "사과"}}));
  Age(one_);
  Check(index, "at once", true);
  ASSERT_TRUE(wait_current());
  Check(index, "read again", true);
}

}  // namespace
}  // namespace quillix::lookup
