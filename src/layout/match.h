// The twelve patterns of definition layout, matched by hand-written linear
// scanners. Each scanner finds exactly what the regular expression in
// tests/support/layout/patterns.h finds (leftmost-first, greedy); the tests and the fuzzer
// check them against RE2. They hold no state, so every thread may use them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "layout/text.h"

namespace quillix::layout {

enum class Pattern {
  kLineBreakTag,      // (?i)<br\s*/?>
  kBoldOpenTag,       // (?i)<b[^>]*>
  kBoldCloseTag,      // (?i)</b>
  kAnyTag,            // (?i)<[^>]+>
  kSpaceRun,          // [ \t]+
  kCdataEnd,          // \]\]\s*>
  kSentenceSubEntry,  // ([.!?])\s*([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\])
  kSquareSubEntry,    // ▫\s*([가-힣A-Za-z]+)([0-9]{1,2}\s*\[[^\]]+\])
  kSentenceEnd,       // ([.?])\s+
  kSentenceDigit,     // ([.?])([0-9])
  kSubEntryLine,      // (?m)\n([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\])
  kSubEntryHead,      // (?m)^([가-힣A-Za-z]+[0-9]{1,2})(\s*\[[^\]]+\])
};
inline constexpr int kPatternCount = 12;

// A sub-entry heading, [가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\] (the part that
// kSentenceSubEntry, kSquareSubEntry, kSubEntryLine and kSubEntryHead share):
// where its word and its number end, and where it ends (after the ']').
struct Heading {
  std::size_t word_end = std::string_view::npos;
  std::size_t number_end = std::string_view::npos;
  std::size_t end = std::string_view::npos;  // npos when there is no heading
};

// False when no heading can begin in `text`: every heading has a '['
// that follows a digit, with only \s blanks between.
bool MayHoldHeading(std::string_view text);

// Finds the headings of one text, asked at increasing positions (in any
// order, but then more slowly). Text is read as for the patterns.
class HeadingFinder {
 public:
  explicit HeadingFinder(std::string_view text) : text_(text), close_(text, "]") {}

  // The heading that begins at text[i], if any.
  Heading At(std::size_t i);

 private:
  std::string_view text_;
  ByteFinder close_;
};

// Replaces every match of `pattern` in `text`, non-overlapping and left to
// right, by `rewrite`, in which \0, \1 and \2 stand for the match and its
// capture groups and \\ for a backslash. Returns the number of matches.
// The first six patterns work on bytes; the others read the letters 가-힣 as
// code points and every other byte as an opaque character. A rewrite that
// cannot be done in place goes through `spare` (see text.h).
int ReplacePattern(std::string& text, Pattern pattern, std::string_view rewrite, std::string& spare);

// Replaces every match of kBoldOpenTag by `open`, then every match of
// kBoldCloseTag by `close` (neither holding '<'), in one pass.
void ReplaceBoldTags(std::string& text, std::string_view open, std::string_view close, std::string& spare);

}  // namespace quillix::layout
