// Suggestions and exact lookups from many threads while the headwords are
// read into memory in the background: every answer is the one of the walk in
// the files, before the group is in memory and after; an index destroyed
// mid-build stops its reads.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "db/dict_fixture.h"
#include "lookup/headword_index.h"
#include "lookup/suggest.h"
#include "support/lookup/suggestions_text.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT
using testing::SuggestionsText;

std::vector<Row> Rows(int files, int file) {
  static const char* const kParts[] = {"사", "전", "a", "b", "가"};
  std::vector<Row> rows;
  for (int n = file; n < 30000; n += files) {
    std::string w;
    for (int i = n; i > 0 || w.empty(); i /= 5) w += kParts[i % 5];
    rows.push_back({.headword = w, .definition = std::to_string(n)});
  }
  return rows;
}

class HeadwordIndexConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int f = 0; f < 2; ++f) MakeDictionary(dir_.file("d/" + std::to_string(f) + ".db"), Rows(2, f));
    store_ = MustOpen(dir_.file("d"));
    ASSERT_NE(store_, nullptr);
  }
  TempDir dir_;
  std::unique_ptr<db::Store> store_;
};

TEST_F(HeadwordIndexConcurrency, AnswersBeforeAndAfterTheKeysAreInMemory) {
  const std::vector<std::string> terms = {"사잔a", "ab가b", "전전사", "bbba", "가사전ab"};
  std::vector<std::string> want;
  for (const std::string& t : terms)
    want.push_back(SuggestionsText(Suggest(Context::Background(), *store_, {.group = "ko-en", .term = t})));

  HeadwordIndex index(*store_);
  index.BuildInBackground();
  std::atomic<int> before{0}, after{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Until the keys are in memory, then a round more.
      for (int round = 0, rounds_after = 0; rounds_after < 2; ++round) {
        const bool ready = index.Find("ko-en") != nullptr;
        const std::size_t i = static_cast<std::size_t>(t + round) % terms.size();
        const SuggestRequest request{.group = "ko-en", .term = terms[i], .headwords = &index};
        EXPECT_EQ(SuggestionsText(Suggest(Context::Background(), *store_, request)), want[i]) << terms[i];
        auto exact = store_->Exact(Context::Background(), "ko-en", "사전", 5, "");
        EXPECT_TRUE(exact && exact->size() == 1);
        ++(ready ? after : before);
        if (ready) ++rounds_after;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_GT(after.load(), 0);
  std::printf("suggestions before the keys were in memory: %d, after: %d\n", before.load(), after.load());
}

TEST_F(HeadwordIndexConcurrency, DestroyedWhileBuilding) {
  for (int i = 0; i < 5; ++i) {
    HeadwordIndex index(*store_);
    index.BuildInBackground();
    if (i % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(i));
  }
  HeadwordIndex index(*store_);
  EXPECT_TRUE(index.Build(Context::Background()));
  EXPECT_NE(index.Find("ko-en"), nullptr);
}

}  // namespace
}  // namespace quillix::lookup
