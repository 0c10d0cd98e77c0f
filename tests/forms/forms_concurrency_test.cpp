#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "forms/forms.h"

namespace quillix::forms {
namespace {

struct Case {
  const char* language;
  const char* term;
  std::vector<std::string> forms;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"ko", "사전을", {"사전"}}, {"ko", "아름다운", {"아름답다"}}, {"ko", "나는", {"나", "나다", "날다"}},
      {"en", "geese", {"goose"}}, {"en", "running", {"run"}},       {"en", "emails", {"email"}},
  };
  return cases;
}

TEST(FormsConcurrency, CallsFromManyThreadsWhileTheDataLoad) {
  Forms forms;
  forms.LoadInBackground();
  std::vector<std::thread> threads;
  std::vector<std::string> failures[8];
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Half the threads wait for the data, half take what is ready.
      const Wait wait = t % 2 == 0 ? Wait::kLoad : Wait::kIfReady;
      for (int round = 0; round < 50; ++round) {
        for (const Case& c : Cases()) {
          const std::vector<std::string> got = forms.Of(c.language, c.term, wait);
          // Before the data are ready kIfReady gives nothing, never a part.
          if (got != c.forms && !(wait == Wait::kIfReady && got.empty()))
            failures[t].push_back(std::string(c.term) + " -> " + ::testing::PrintToString(got));
        }
      }
      for (const Case& c : Cases())
        if (forms.Of(c.language, c.term, Wait::kLoad) != c.forms) failures[t].push_back(c.term);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& f : failures) EXPECT_EQ(f, std::vector<std::string>());
}

TEST(FormsConcurrency, DestroyedWhileLoading) {
  // The background loads are joined, not left running on freed data: at
  // once, and with English loaded while Korean may still be loading.
  { Forms().LoadInBackground(); }
  Forms forms;
  forms.LoadInBackground();
  EXPECT_EQ(forms.Of("en", "geese", Wait::kLoad), std::vector<std::string>{"goose"});
}

}  // namespace
}  // namespace quillix::forms
