// Text cut into words and a stream cut into lines of bounded size.
#include "lookup/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillix::lookup {
namespace {

// SplitWords gives string_views; copying them into strings lets the result outlive the text it was
// cut from.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view w : SplitWords(text).words) out.emplace_back(w);
  return out;
}

TEST(SplitWords, KeepsWordsAndDropsWhatIsNoWord) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // A run with a digit in it goes as a whole, so mp3 leaves no mp, and so do tags, entities and
  // web addresses. A change of script cuts a word, as in USB를, while apostrophes and hyphens stay
  // inside a word and fall off its ends. The text with a zero byte gives its length, 6 + 1 + 6 =
  // 13, because a plain literal would end at that byte.
  const Case cases[] = {
      {"사전을 찾았다.", {"사전을", "찾았다"}},
      {"  \t\r\n", {}},
      {"«사전»,(가게)!?…", {"사전", "가게"}},
      {"don't well-known -dash- it's' 'quoted'", {"don't", "well-known", "dash", "it's", "quoted"}},
      {"3개 2024년 mp3 12,000 사전", {"사전"}},
      {"USB를 K팝", {"USB", "를", "K", "팝"}},
      {"<b>사전</b> <a href=\"x\">가게</a> &amp; &#44032; &lt;", {"사전", "가게"}},
      {"a < b & c", {"a", "b", "c"}},
      {"see https://example.com/cat and www.example.org.", {"see", "and"}},
      {"Straße café naïve", {"Straße", "café", "naïve"}},
      {"한글\xE2\x80\x8B사전", {"한글", "사전"}},  // a zero-width space separates
      {std::string("사전\0가게", 13), {"사전", "가게"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text;
}

TEST(SplitWords, CountsInvalidBytesAndSkipsOverlongRuns) {
  const std::string text = "사전\xff\xfe가게 " + std::string(kMaxWordBytes + 1, 'a') + " 끝";
  const TextWords w = SplitWords(text);
  EXPECT_EQ(w.words, (std::vector<std::string_view>{"사전", "가게", "끝"}));
  // The two bad bytes are counted one by one, and they also part 사전 from 가게.
  EXPECT_EQ(w.invalid_bytes, 2u);
  EXPECT_EQ(w.long_words, 1u);
  // The bound itself is allowed: a run of kMaxWordBytes is a word, one byte more is skipped.
  EXPECT_EQ(Words(std::string(kMaxWordBytes, 'a')).size(), 1u);
}

// The stream fed in pieces of `chunk` bytes.
std::vector<std::string> Lines(const std::string& text, std::size_t chunk, std::size_t* dropped = nullptr) {
  LineCutter cutter;
  std::vector<std::string> lines;
  auto emit = [&](std::string_view l) {
    EXPECT_LE(l.size(), LineCutter::kMaxLineBytes);
    lines.emplace_back(l);
  };
  for (std::size_t i = 0; i < text.size(); i += chunk)
    cutter.Feed(std::string_view(text).substr(i, chunk), emit);
  // Has to follow the last Feed: it hands out a last line that had no line feed, such as 끝 in the
  // first test.
  cutter.Finish(emit);
  if (dropped) *dropped = cutter.dropped_runs();
  return lines;
}

TEST(LineCutter, GivesLinesWhateverTheReads) {
  const std::string text = "사전을 찾았다\r\n\n가게\n끝";
  // Reads of one or two bytes split the three-byte syllables and part the \r from its \n.
  for (std::size_t chunk : {1, 2, 3, 7, 100})
    EXPECT_EQ(Lines(text, chunk), (std::vector<std::string>{"사전을 찾았다", "", "가게", "끝"})) << chunk;
}

TEST(LineCutter, CutsLongLinesBetweenWords) {
  constexpr std::size_t kMax = LineCutter::kMaxLineBytes;
  // Spaces: each piece ends before one, and the words come through whole.
  std::string spaced;
  while (spaced.size() < 3 * kMax) spaced += "사전을 ";
  std::string joined;
  for (const std::string& l : Lines(spaced, 4096)) {
    EXPECT_EQ(SplitWords(l).long_words, 0u);
    for (std::string_view w : SplitWords(l).words) EXPECT_EQ(w, "사전을");
    joined += l + " ";
  }
  // Holds only if each cut swallows exactly one space, the one added back above. Comparing inside
  // EXPECT_TRUE keeps a failure from printing the long strings.
  EXPECT_TRUE(joined == spaced + " ") << joined.size() << " bytes for " << spaced.size();

  // No white space: cut after punctuation.
  std::string commas;
  while (commas.size() < 2 * kMax) commas += "가게,";
  std::size_t words = 0;
  for (const std::string& l : Lines(commas, 5000)) {
    for (std::string_view w : SplitWords(l).words) {
      EXPECT_EQ(w, "가게");
      ++words;
    }
  }
  // 가게 and its comma take 7 bytes, so the equation shows that no word was lost or doubled at a
  // cut.
  EXPECT_EQ(words * 7, commas.size());

  // One run of letters longer than a piece: dropped and counted, what
  // follows kept.
  std::size_t dropped = 0;
  EXPECT_EQ(Lines(std::string(3 * kMax + 1, 'a') + "한" + " 사전\n가게", 4099, &dropped),
            (std::vector<std::string>{" 사전", "가게"}));
  // One run counts once, though it is longer than three pieces.
  EXPECT_EQ(dropped, 1u);
}

}  // namespace
}  // namespace quillix::lookup
