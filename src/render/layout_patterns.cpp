#include "render/layout_patterns.h"

#include <re2/re2.h>

namespace quillix::render {
namespace {

// The tag patterns run before the text has been made valid UTF-8 (removing a
// tag can join the bytes around it into one character, so invalid bytes must
// stay as they are until then). They are compiled for Latin-1, which makes
// them match bytes; for these patterns that equals matching code points with
// each invalid byte read as U+FFFD: the patterns name only ASCII characters
// and negated ASCII classes, an ASCII byte is always a character of its own,
// and every other code point (an invalid byte included) is matched by [^>]
// and by nothing else, so the matches start and end at the same places.
// (?i) folds only the ASCII letters b and r, which no other code point
// folds to.
const re2::RE2* compileBytes(const char* pattern) {
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return new re2::RE2(pattern, options);
}

// Default options give the semantics the layout relies on: UTF-8 code
// points, leftmost-first greedy matching, \s = [\t\n\f\r ], and negated
// classes that match '\n' (never_nl is off).
const re2::RE2* compileText(const char* pattern) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  return new re2::RE2(pattern, options);
}

}  // namespace

// The objects are never destroyed, so threads still matching at exit are
// safe. A sub-entry heading is: Hangul syllables or ASCII letters, a one- or
// two-digit number, optional blanks and a bracketed label (which may span
// lines).
const re2::RE2& lineBreakTagRe() {
  static const re2::RE2* const re = compileBytes(R"((?i)<br\s*/?>)");
  return *re;
}
const re2::RE2& boldOpenTagRe() {
  static const re2::RE2* const re = compileBytes(R"((?i)<b[^>]*>)");
  return *re;
}
const re2::RE2& boldCloseTagRe() {
  static const re2::RE2* const re = compileBytes(R"((?i)</b>)");
  return *re;
}
const re2::RE2& anyTagRe() {
  static const re2::RE2* const re = compileBytes(R"((?i)<[^>]+>)");
  return *re;
}
const re2::RE2& spaceRunRe() {
  static const re2::RE2* const re = compileBytes(R"([ \t]+)");
  return *re;
}
const re2::RE2& cdataEndRe() {
  static const re2::RE2* const re = compileBytes(R"(\]\]\s*>)");
  return *re;
}
const re2::RE2& sentenceSubEntryRe() {
  static const re2::RE2* const re = compileText(R"(([.!?])\s*([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\]))");
  return *re;
}
const re2::RE2& squareSubEntryRe() {
  static const re2::RE2* const re = compileText(R"(▫\s*([가-힣A-Za-z]+)([0-9]{1,2}\s*\[[^\]]+\]))");
  return *re;
}
const re2::RE2& sentenceEndRe() {
  static const re2::RE2* const re = compileText(R"(([.?])\s+)");
  return *re;
}
const re2::RE2& sentenceDigitRe() {
  static const re2::RE2* const re = compileText(R"(([.?])([0-9]))");
  return *re;
}
const re2::RE2& subEntryLineRe() {
  static const re2::RE2* const re = compileText(R"((?m)\n([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\]))");
  return *re;
}
const re2::RE2& subEntryHeadRe() {
  static const re2::RE2* const re = compileText(R"((?m)^([가-힣A-Za-z]+[0-9]{1,2})(\s*\[[^\]]+\]))");
  return *re;
}

}  // namespace quillix::render
