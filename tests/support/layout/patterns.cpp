#include "support/layout/patterns.h"

#include <re2/re2.h>

#include <array>

#include "base/utf8.h"
#include "layout/colours.h"
#include "layout/headings.h"
#include "layout/sub_entries.h"
#include "layout/tags.h"
#include "layout/text.h"

namespace quillix::layout {
namespace {

struct Definition {
  const char* pattern;
  bool bytes;  // matched byte by byte (Latin-1), see below
};

// The tag patterns and [ \t]+ run before the text has been made valid UTF-8
// (removing a tag can join the bytes around it into one character). They
// are compiled for Latin-1, which makes them match bytes; for these patterns
// that equals matching code points with each invalid byte read as U+FFFD:
// they name only ASCII characters and negated ASCII classes, an ASCII byte is
// always a character of its own, and every other code point (an invalid byte
// included) is matched by [^>] and by nothing else. (?i) folds only the ASCII
// letters b and r, which no other code point folds to.
//
// The others run on valid UTF-8 with default options: code points,
// leftmost-first greedy matching, \s = [\t\n\f\r ], and negated classes that
// match '\n' (never_nl is off).
const std::array<Definition, kPatternCount> kDefinitions = {{
    {R"((?i)<br\s*/?>)", true},
    {R"((?i)<b[^>]*>)", true},
    {R"((?i)</b>)", true},
    {R"((?i)<[^>]+>)", true},
    {R"([ \t]+)", true},
    {R"(\]\]\s*>)", true},
    {R"(([.!?])\s*([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\]))", false},
    {R"(▫\s*([가-힣A-Za-z]+)([0-9]{1,2}\s*\[[^\]]+\]))", false},
    {R"(([.?])\s+)", false},
    {R"(([.?])([0-9]))", false},
    {R"((?m)\n([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\]))", false},
    {R"((?m)^([가-힣A-Za-z]+[0-9]{1,2})(\s*\[[^\]]+\]))", false},
}};

const re2::RE2* compile(const Definition& d) {
  re2::RE2::Options options;
  if (d.bytes) options.set_encoding(re2::RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return new re2::RE2(d.pattern, options);
}

}  // namespace

const re2::RE2& PatternRe(Pattern pattern) {
  // Never destroyed: threads may still match at exit.
  static const std::array<const re2::RE2*, kPatternCount> compiled = [] {
    std::array<const re2::RE2*, kPatternCount> all{};
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = compile(kDefinitions[k]);
    return all;
  }();
  return *compiled[static_cast<std::size_t>(pattern)];
}

std::string ScannerMismatch(Pattern pattern, std::string_view text) {
  const Definition& d = kDefinitions[static_cast<std::size_t>(pattern)];
  std::string expected(text);
  std::string spare;
  if (!d.bytes) utf8::MakeValid(expected, spare);
  std::string actual = expected;
  const re2::RE2& re = PatternRe(pattern);
  static constexpr const char* kRewrites[] = {"<\\0>", "<\\0|\\1>", "<\\0|\\1|\\2>"};
  const char* rewrite = kRewrites[re.NumberOfCapturingGroups()];
  const int expected_count = re2::RE2::GlobalReplace(&expected, re, rewrite);
  const int actual_count = ReplacePattern(actual, pattern, rewrite, spare);
  if (expected == actual && expected_count == actual_count) {
    if (pattern == Pattern::kSquareSubEntry) return SquaresMismatch(text);
    if (pattern == Pattern::kSubEntryHead) return HeadingsMismatch(text);
    return {};
  }
  return "pattern " + std::string(d.pattern) + ": RE2 gives " + std::to_string(expected_count) +
         " matches, \"" + expected + "\"; the scanner " + std::to_string(actual_count) + ", \"" + actual +
         "\"";
}

namespace {

std::string TagsMismatch(std::string_view text, bool colour) {
  std::string expected(text);
  re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kLineBreakTag), "\n");
  if (colour) {
    re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kBoldOpenTag), kBoldOpenMarker);
    re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kBoldCloseTag), kBoldCloseMarker);
  }
  re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kAnyTag), "");
  std::string actual(text);
  std::string spare;
  ReplaceTags(actual, colour, spare);
  if (expected == actual) return {};
  return std::string(colour ? "coloured" : "plain") + " tags: RE2 gives \"" + expected +
         "\"; one pass gives \"" + actual + "\"";
}

}  // namespace

std::string BoldTagsMismatch(std::string_view text) {
  std::string expected(text);
  re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kBoldOpenTag), "{");
  re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kBoldCloseTag), "}");
  std::string actual(text);
  std::string spare;
  ReplaceBoldTags(actual, "{", "}", spare);
  if (expected != actual)
    return "bold tags: RE2 gives \"" + expected + "\"; one pass gives \"" + actual + "\"";
  for (const bool colour : {false, true})
    if (std::string problem = TagsMismatch(text, colour); !problem.empty()) return problem;
  return {};
}

namespace {

// Bold markers become colour sequences, left to right, at each NUL not
// inside a marker already replaced.
std::string ColourMarkers(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i).starts_with(kBoldOpenMarker)) {
      out.append(kBoldColour);
      i += kBoldOpenMarker.size();
    } else if (s.substr(i).starts_with(kBoldCloseMarker)) {
      out.append(kReset);
      i += kBoldCloseMarker.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace

std::string SquaresMismatch(std::string_view text) {
  std::string expected(text);
  std::string spare;
  utf8::MakeValid(expected, spare);
  std::string actual = expected;
  re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kSquareSubEntry), "\n\\1\\2");
  static const re2::RE2 square("\u25AB");
  re2::RE2::GlobalReplace(&expected, square, "\n");
  BreakAtSquares(actual, spare);
  if (expected == actual) return {};
  return "squares: the steps give \"" + expected + "\"; one pass gives \"" + actual + "\"";
}

std::string HeadingsMismatch(std::string_view text) {
  std::string wrapped(text);
  std::string spare;
  utf8::MakeValid(wrapped, spare);
  wrapped.erase(0, wrapped.find_first_not_of('\n'));
  for (const bool colour : {false, true}) {
    std::string expected = wrapped;
    re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kSubEntryLine), "\n\n\\1");
    if (expected.starts_with('\n')) expected.erase(0, 1);
    if (colour) {
      expected = ColourMarkers(expected);
      re2::RE2::GlobalReplace(&expected, PatternRe(Pattern::kSubEntryHead), "\x1b[1;96m\\1\x1b[0m\\2");
    }
    std::string actual;
    FinishHeadings(wrapped, colour, colour, actual);
    if (expected != actual)
      return std::string(colour ? "coloured" : "plain") + " headings: the steps give \"" + expected +
             "\"; one pass gives \"" + actual + "\"";
  }
  return {};
}

}  // namespace quillix::layout
