// Reloads of a server's dictionaries while lookups run: every lookup is
// answered in full from one generation or the next, and a generation closes
// only once the last lookup on it is done.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "service/service.h"
#include "support/fixture.h"

namespace quillix::service {
namespace {

using quillix::testing::DictionarySchema;
using quillix::testing::MakeDb;
using quillix::testing::TempDir;

// Builds a dictionary of one entry and rebuilds the full-text index for it. The definition is
// pasted into the SQL unescaped, so it must not hold a single quote.
void MakeDictionary(const std::string& path, const std::string& definition) {
  MakeDb(path, std::string(DictionarySchema()) +
                   "INSERT INTO entries VALUES (1, 'ko-en', 'ko', 'en', '사전', '사전', '" + definition +
                   "', 'src', 'CC', 1);\nINSERT INTO entries_fts(entries_fts) VALUES('rebuild');\n");
}

TEST(ServiceReload, LookupsDuringReloadsAreAnsweredFromOneGenerationOrTheNext) {
  TempDir d;
  std::filesystem::create_directory(d.file("dicts"));
  MakeDictionary(d.file("dicts/a.db"), "one");
  auto service = Service::Open(d.file("dicts"), ops::Needs::kServing, false);
  ASSERT_TRUE(service) << service.error().message();
  (*service)->StartServing();

  std::atomic<bool> stop = false;
  std::atomic<int> failed = 0, answered = 0;
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        const Context ctx = Context::Background();
        auto found = (*service)->Find(ctx, {.kind = lookup::Kind::kExact, .group = "ko-en", .term = "사전"});
        // Readers race the swaps, so either definition is right. No hit, or more than one, counts
        // as a failure.
        const bool ok =
            found && found->hits.size() == 1 &&
            (found->hits[0].entry.definition == "one" || found->hits[0].entry.definition == "two");
        ++(ok ? answered : failed);
        auto groups = (*service)->Groups(ctx);
        if (!groups || groups->empty()) ++failed;
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    // The new database is built under another name and renamed over the old one, so a reload never
    // opens a half-written file. Round 0 writes "two" over the initial "one" and round 1 writes
    // "one" again, so every reload changes the answer.
    MakeDictionary(d.file("dicts/next.tmp"), i % 2 == 0 ? "two" : "one");
    std::filesystem::rename(d.file("dicts/next.tmp"), d.file("dicts/a.db"));
    auto files = (*service)->Reload();
    ASSERT_TRUE(files) << files.error().message();
    EXPECT_EQ(*files, 1u);
  }
  // A reload that fails keeps what was open.
  std::filesystem::remove(d.file("dicts/a.db"));
  // The readers are still running here, so lookups made after the failed reload count towards the
  // totals too.
  EXPECT_FALSE((*service)->Reload());
  stop = true;
  // Joining first makes both counters final before they are checked.
  for (auto& t : readers) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(answered, 0);
  // The directory no longer holds a.db, so this answer comes from the generation opened by the
  // last good reload.
  EXPECT_TRUE((*service)->Groups(Context::Background()));
  EXPECT_TRUE((*service)->Close());
}

}  // namespace
}  // namespace quillix::service
