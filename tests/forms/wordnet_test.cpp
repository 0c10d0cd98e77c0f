// WordNet's files read through their cached index: the same base forms
// from the index just built, from the cache, from a damaged cache file
// (replaced) and after a file changed (built anew).
#include "forms/wordnet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quillix::forms {
namespace {

using quillix::testing::TempDir;
using V = std::vector<std::string>;

class WordNetIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("wn/index.noun", "  licence text\ncat n 1\ndictionary n 1\ngoose n 1\n");
    dir_.Write("wn/index.verb", "run v 1\nstop v 1\n");
    dir_.Write("wn/noun.exc", "geese goose\n");
    dir_.Write("wn/verb.exc", "ran run\n");
    dir_.Write("wn/cntlist.rev", "run%2:38:00:: 1 40\n");
  }
  // The forms every case expects, through an index in `cache`.
  void ExpectForms(const std::string& cache) const {
    const auto wn = WordNet::Load(dir_.file("wn"), cache);
    ASSERT_TRUE(wn);
    EXPECT_EQ(wn->BaseForms("geese"), V{"goose"});
    EXPECT_EQ(wn->BaseForms("ran"), V{"run"});
    EXPECT_EQ(wn->BaseForms("dictionaries"), V{"dictionary"});
    EXPECT_EQ(wn->BaseForms("stopped"), V{"stop"});
    EXPECT_EQ(wn->BaseForms("running"), V{"run"});
    EXPECT_EQ(wn->BaseForms("zzz"), V{});
    EXPECT_TRUE(wn->IsLemma("cat"));
    EXPECT_FALSE(wn->IsLemma("cats"));
  }
  std::string CacheFile() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_.file("cache")))
      if (e.path().filename().string().starts_with("wordnet-")) return e.path().string();
    return {};
  }
  TempDir dir_;
};

TEST_F(WordNetIndex, CachedDamagedAndStale) {
  ExpectForms(dir_.file("cache"));
  const std::string file = CacheFile();
  ASSERT_FALSE(file.empty());
  ExpectForms(dir_.file("cache"));  // from the cache
  std::stringstream bytes;
  bytes << std::ifstream(file, std::ios::binary).rdbuf();
  const std::string good = bytes.str();
  for (std::size_t at = 64; at < good.size(); at += 61) {
    SCOPED_TRACE(at);
    std::string bad = good;
    for (std::size_t i = at; i < std::min(at + 8, bad.size()); ++i) bad[i] = static_cast<char>(~bad[i]);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
    ExpectForms(dir_.file("cache"));
  }
  // A changed file makes the index stale.
  dir_.Write("wn/noun.exc", "geese goose\nmice mouse\n");
  const auto wn = WordNet::Load(dir_.file("wn"), dir_.file("cache"));
  EXPECT_EQ(wn->BaseForms("mice"), V{"mouse"});
  ExpectForms("");  // no cache: built for the run
}

}  // namespace
}  // namespace quillix::forms
