// Many callers on one store at once, with one handle per database and with
// fewer handles than callers: handles are shared fairly, deadlines and
// cancellation end waits and running statements, and every answer that does
// come back is complete.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT
using std::chrono::milliseconds;

// More threads than either handle count in use (1 and 3), so callers must queue for a handle; with
// 8 handles or more the waiting paths would go untested.
constexpr int kThreads = 8;

// Headwords repeat every 40 rows, so 3000 rows give "w7" 75 times and a limit of 20 really cuts.
// Each definition holds both "apple" and "pear", which lets a full-text search match the whole
// table. The random part differs from run to run, so tests can compare counts but not texts. The
// final 'rebuild' fills the full-text index from the rows just inserted.
void MakeBusyDictionary(const std::string& path, int rows) {
  MakeDb(path, "BEGIN;" + std::string(quillix::testing::DictionarySchema()) +
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(rows) +
                   ") INSERT INTO entries(dictionary_group_id, source_language, target_language, "
                   "normalized_headword, headword, definition_text, source_dict, license_tag, overlap_count) "
                   "SELECT 'ko-en', 'ko', 'en', 'w' || (i % 40), 'w' || (i % 40), "
                   "'apple ' || hex(randomblob(8)) || ' pear ' || i, 'lingoes_ko_en', 'cc', 1 + i % 3 FROM n;"
                   "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, "
                   "normalized_headword, source_dict, definition_text, bad_char_count, definition_len) "
                   "SELECT dictionary_group_id, source_language, target_language, normalized_headword, "
                   "source_dict, definition_text, 0, length(definition_text) FROM entries WHERE id <= 200;"
                   "INSERT INTO entries_fts(entries_fts) VALUES('rebuild'); COMMIT;");
}

// One kind of call; returns the number of results, or the error.
using Call = std::function<Result<std::size_t>(const Store&, const Context&)>;

// Drops the element type, so lookups returning different kinds of rows fit the one Call signature;
// an error passes through unchanged.
template <class T>
Result<std::size_t> Count(const Result<std::vector<T>>& r) {
  if (!r) return Fail(r.error());
  return r->size();
}

// The lambdas that need the entry copy it, because the list is kept in the fixture long after the
// reference passed in here has ended.
std::vector<Call> Calls(const Entry& shared) {
  return {
      [](const Store& s, const Context& c) { return Count(s.Exact(c, "ko-en", "w7", 20, "")); },
      [](const Store& s, const Context& c) { return Count(s.Prefix(c, "ko-en", "w1", 50, "lingoes")); },
      [](const Store& s, const Context& c) { return Count(s.Meaning(c, "ko-en", "apple", 10, true, "")); },
      [](const Store& s, const Context& c) { return Count(s.Meaning(c, "ko-en", "pear", 30, false, "")); },
      [](const Store& s, const Context& c) { return Count(s.Groups(c)); },
      [shared](const Store& s, const Context& c) { return Count(DuplicatesForEntry(s, c, "", shared)); },
      [shared](const Store& s, const Context& c) -> Result<std::size_t> {
        // The same entry twice: the batch has to answer both positions, so the sum is twice what
        // one position holds.
        const Entry* entries[] = {&shared, &shared};
        Store::DuplicateBatch batch = s.DuplicatesForEntries(c, "", entries);
        if (batch.error) return Fail(std::move(*batch.error));
        return batch.found[0].size() + batch.found[1].size();
      },
  };
}

class StoreConcurrency : public ::testing::TestWithParam<std::size_t> {
 protected:
  // Runs each call once, alone and without a deadline, and keeps its count as the complete answer.
  // Counts must be above zero, or an empty partial answer could later pass for a full one.
  void SetUp() override {
    MakeBusyDictionary(dir_.file("a.db"), 3000);
    MakeBusyDictionary(dir_.file("b.db"), 1500);
    auto store = Store::Open(dir_.path(), PageCache::kKeep, GetParam());
    ASSERT_TRUE(store) << store.error().message();
    store_ = std::move(*store);
    auto entries = store_->Exact(Context::Background(), "ko-en", "w5", 1, "");
    ASSERT_TRUE(entries.has_value() && entries->size() == 1) << ErrorText(entries);
    calls_ = Calls((*entries)[0]);
    for (const Call& call : calls_) {
      auto n = call(*store_, Context::Background());
      ASSERT_TRUE(n.has_value()) << n.error().message();
      ASSERT_GT(*n, 0u);
      expected_.push_back(*n);
    }
  }

  // Runs `body(thread, iteration)` on kThreads threads, at most `iterations`
  // times each and for about `budget` at most.
  void RunThreads(int iterations, milliseconds budget, const std::function<bool(int, int)>& body) {
    // The clock is read only between iterations. A body already running is left to finish, so the
    // total can go past the budget by one call.
    const auto stop_at = std::chrono::steady_clock::now() + budget;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < iterations && std::chrono::steady_clock::now() < stop_at; ++i)
          if (!body(t, i)) return;
      });
    for (auto& th : threads) th.join();
  }

  // Declared before store_ and so destroyed after it: the store is gone before the directory
  // object ends.
  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::vector<Call> calls_;
  // Parallel to calls_: expected_[i] is the count that calls_[i] must return.
  std::vector<std::size_t> expected_;
};

TEST_P(StoreConcurrency, ShortDeadlinesFailOnlyWithTheDeadline) {
  std::atomic<int> ok{0}, expired{0}, wrong{0};
  RunThreads(150, milliseconds(4000), [&](int t, int i) {
    // The thread number shifts the start, so at the same iteration neighbouring threads run
    // different calls. There are seven calls and every third iteration is short; as 7 and 3 share
    // no factor, each call meets both kinds of deadline in turn.
    const std::size_t which = static_cast<std::size_t>(t + i) % calls_.size();
    // Every third call gets a deadline far too short to be met reliably.
    const auto timeout =
        i % 3 == 0 ? std::chrono::microseconds(50 + 100 * (t % 4)) : std::chrono::seconds(30);
    const Context ctx = Context::WithTimeout(Context::Background(), timeout);
    auto n = calls_[which](*store_, ctx);
    // A short deadline may still be met, but then the count must be the full one. A partial
    // result, another error, or a deadline error on a 30 second call lands in the last branch.
    if (n && *n == expected_[which]) {
      ++ok;
    } else if (!n && n.error().Is(ErrorKind::kDeadlineExceeded) && i % 3 == 0) {
      ++expired;
    } else {
      ++wrong;
      ADD_FAILURE() << "call " << which << ": "
                    << (n ? std::to_string(*n) + " results" : n.error().message());
    }
    return true;
  });
  EXPECT_EQ(wrong.load(), 0);
  // No minimum is set for expired, since a fast machine might meet even the 50 to 350 microsecond
  // deadlines.
  EXPECT_GT(ok.load(), 0);
}

TEST_P(StoreConcurrency, CancelEndsWaitsAndStatements) {
  const Context parent = Context::Background();
  std::atomic<int> canceled{0};
  std::thread canceler([&] {
    std::this_thread::sleep_for(milliseconds(30));
    parent.Cancel();
  });
  // Both bounds lie far beyond the 30 ms cancellation, so a thread should leave through the error
  // branch and not by running out of turns.
  RunThreads(100000, milliseconds(20000), [&](int t, int i) {
    const Context ctx = Context::WithTimeout(parent, std::chrono::seconds(30));
    auto n = calls_[static_cast<std::size_t>(t + i) % calls_.size()](*store_, ctx);
    if (n) return true;
    EXPECT_TRUE(n.error().Is(ErrorKind::kCanceled)) << n.error().message();
    ++canceled;
    // Ends this thread after its first error. Each thread thus adds at most one to canceled, and a
    // total of kThreads means that all of them were stopped by the parent.
    return false;
  });
  canceler.join();
  EXPECT_EQ(canceled.load(), kThreads);
  // The store is still usable afterwards.
  EXPECT_EQ(Count(store_->Groups(Context::Background())).value_or(0), 1u);
}

INSTANTIATE_TEST_SUITE_P(Handles, StoreConcurrency, ::testing::Values(1, 3),
                         [](const auto& info) { return "Handles" + std::to_string(info.param); });

}  // namespace
}  // namespace quillix::db
