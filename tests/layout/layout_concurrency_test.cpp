/*
 * Runs the formatter in eight threads, each filling its own result vector, then joins them and
 * compares every result with a fresh call made by one thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "layout/layout.h"

namespace quillix::layout {
namespace {

// Threads that format at once share only read-only tables and must get what
// one thread alone gets.
TEST(FormatDefinitionForOutputConcurrency, ThreadsGetWhatOneThreadGets) {
  const std::vector<std::string> inputs = {
      "ab. 가다1 [동사] 움직이다.▫가다2 [명사] 끝",
      "<b>run</b> fast<br>Run fast. Now? Yes.2 more &amp; less",
      "뜻 ▷ 보기 ▶ 예문 ♣ 참고 ]]&gt; \xFF 3.5",
  };
  constexpr int kThreads = 8;
  // Sized before any thread starts, because each thread keeps a reference to its own element.
  std::vector<std::vector<std::string>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&inputs, &out = results[t]] {
      for (int round = 0; round < 50; ++round)
        for (const std::string& input : inputs)
          for (const bool colour : {false, true}) out.push_back(FormatDefinitionForOutput(input, colour));
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::vector<std::string>& out : results) {
    ASSERT_EQ(out.size(), 50 * inputs.size() * 2);
    for (std::size_t k = 0; k < out.size(); ++k) {
      // Results come in pairs, plain then coloured: k = 7 gives 7 / 2 = 3 and 3 % 3 = 0, so the
      // first input, in colour.
      const std::string& input = inputs[(k / 2) % inputs.size()];
      EXPECT_EQ(out[k], FormatDefinitionForOutput(input, k % 2 == 1));
    }
  }
}

}  // namespace
}  // namespace quillix::layout
