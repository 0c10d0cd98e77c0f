/*
 * Checks that the layout's scanners and fused passes agree with the patterns they stand for. Texts
 * are put together from small pieces and handed to comparison helpers, which return an empty
 * string on agreement. One generator makes fragments of tags, brackets and characters, the other
 * makes lines with headings and bold markers, and a short list of fixed texts adds matches that
 * overlap.
 */
#include "layout/match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/layout/patterns.h"

namespace quillix::layout {
namespace {

// Random texts made of the characters and near-misses the patterns care
// about, compared pattern by pattern with RE2.
std::string RandomText(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"<",    ">",        "b",
                                                  "B",    "r",        "R",
                                                  "/",    "</b>",     "</B>",
                                                  "<br",  "<b",       "<big>",
                                                  " ",    "\t",       "\n",
                                                  "\f",   "\r",       "\v",
                                                  "]",    "]]",       "[",
                                                  ".",    "!",        "?",
                                                  "1",    "23",       "456",
                                                  "가",   "힣",       "가다",
                                                  "ab",   "Z",        "▫",
                                                  "▷",    "\u00A0",   "\uAC00\uD7A4",
                                                  "\xFF", "\xEA\xB0", "\xED\xA0\x80",
                                                  "x",    "가1 [a]",  "\n나12[b\nc]"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  // Zero is possible, so the empty text is compared too.
  std::uniform_int_distribution<int> length(0, 40);
  std::string text;
  for (int n = length(rng); n > 0; --n) text += pieces[pick(rng)];
  return text;
}

TEST(LayoutMatch, ScannersFindWhatTheRegularExpressionsFind) {
  // Each test owns its generator, so running tests alone or in another order does not change their
  // texts.
  std::mt19937 rng(7);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = RandomText(rng);
    // The cast relies on the values of Pattern running from 0 to kPatternCount - 1 without gaps; a
    // pattern outside that range would not be compared.
    for (int p = 0; p < kPatternCount; ++p) {
      const std::string mismatch = ScannerMismatch(static_cast<Pattern>(p), text);
      ASSERT_EQ(mismatch, "") << testing::PrintToString(text);
    }
    ASSERT_EQ(BoldTagsMismatch(text), "") << testing::PrintToString(text);
  }
}

// Texts shaped like wrapped definitions: lines that may begin with
// headings, labels across lines, bold markers (also run together) and
// near-misses.
std::string RandomWrappedText(std::mt19937& rng) {
  // Pieces with NUL bytes state their length, since a plain literal would end at the first one. In
  // the joined marker the two share the middle NUL: 1 + 10 + 1 + 9 + 1 = 22, not 12 + 11 = 23. The
  // lone NUL gives markers that are cut short or doubled.
  static const std::vector<std::string> pieces = {"\n",
                                                  "\n",
                                                  "가1 [a]",
                                                  "나12[b\nc]",
                                                  "run2 [noun]",
                                                  "가",
                                                  "1",
                                                  "123",
                                                  " ",
                                                  "[",
                                                  "]",
                                                  "x",
                                                  "▷ ",
                                                  "다3 [",
                                                  "\n라4 [d]",
                                                  "\f",
                                                  "\xFF",
                                                  "\x1b[0m",
                                                  "가1\n[e]",
                                                  "끝.",
                                                  std::string("\0BOLD_OPEN\0", 11),
                                                  std::string("\0BOLD_CLOSE\0", 12),
                                                  std::string("\0BOLD_CLOSE\0BOLD_OPEN\0", 22),
                                                  std::string("\0", 1)};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 30);
  std::string text;
  for (int n = length(rng); n > 0; --n) text += pieces[pick(rng)];
  return text;
}

// Texts where a fused pass must track where a pattern goes on after its
// last match: squares, headings and tags inside a heading's label or a tag.
TEST(LayoutMatch, FusedPassesOnOverlappingTexts) {
  // The length of the fourth text counts bytes: 6 for "가1 [", 11 for the opening marker, 3 for
  // "a]" and its line end, 22 for the joined markers and 8 for the last heading make 50. It must
  // change with the text.
  const std::vector<std::string> texts = {
      "▫가1 [x ▫\n 나2 [y] ▫ 다3 [z]",
      "가1 [a\n나2 [b]\n다3 [c]",
      "x\n가1 [a\n나2 [b]\n다3 [c]",
      std::string("가1 [\0BOLD_OPEN\0a]\n\0BOLD_CLOSE\0BOLD_OPEN\0나2 [b]", 50),
      "a<b <br>>c</b>",
      "<br<i>>x<>"};
  // Every text goes through all three comparisons, whichever it was written for, and a mismatch
  // does not stop the others.
  for (const std::string& text : texts) {
    EXPECT_EQ(SquaresMismatch(text), "") << text;
    EXPECT_EQ(HeadingsMismatch(text), "") << text;
    EXPECT_EQ(BoldTagsMismatch(text), "") << text;
  }
}

TEST(LayoutMatch, HeadingPassEqualsTheStepsInTurn) {
  std::mt19937 rng(11);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = RandomWrappedText(rng);
    ASSERT_EQ(HeadingsMismatch(text), "") << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace quillix::layout
