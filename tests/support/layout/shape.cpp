/*
 * Finds the first way a text breaks the layout rules, in two stages. Searches over the whole text
 * come first; then one walk over the lines carries the offset of the next line and whether the
 * last line was blank. The first problem is kept as a phrase and the lines after it are passed
 * over. Widths of coloured text are measured with the colour sequences taken out.
 */
#include "support/layout/shape.h"

#include <re2/re2.h>

#include "base/utf8.h"
#include "layout/text.h"

namespace quillix::layout {
namespace {

constexpr std::size_t kWidth = 92;

// A line after a blank line must begin a sub-entry heading. In the coloured
// form the word and number may be coloured, and the label is not checked to
// the end because colour sequences may stand inside it.
const re2::RE2& HeadingStart(bool colour) {
  static const re2::RE2 plain(R"([가-힣A-Za-z]+[0-9]{1,2}\s*\[[^\]]+\])");
  static const re2::RE2 coloured(R"((?:\x1b\[1;96m)?[가-힣A-Za-z]+[0-9]{1,2}(?:\x1b\[0m)?\s*\[)");
  return colour ? coloured : plain;
}

std::string WithoutColours(std::string_view line) {
  std::string s(line);
  for (const char* seq : {"\x1b[1;95m", "\x1b[1;96m", "\x1b[0m"}) ReplaceLiteral(s, seq, "");
  return s;
}

bool IsBlankAt(std::string_view s, std::size_t i) {
  const utf8::Decoded d = utf8::DecodeAt(s, i);
  return !(d.size == 1 && d.cp == utf8::kReplacement) && utf8::IsSpace(d.cp);
}

bool HasBlank(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i += utf8::DecodeAt(s, i).size)
    if (IsBlankAt(s, i)) return true;
  return false;
}

std::string LineViolation(std::string_view line, bool colour) {
  if (utf8::TrimSpace(line).size() != line.size()) return "white space at an end of a line";
  const std::string visible = colour ? WithoutColours(line) : std::string(line);
  // A line without a blank has no place to break, so it may be of any width. With a blank in it,
  // 92 code points pass and 93 do not.
  if (utf8::CountCodePoints(visible) > kWidth && HasBlank(visible)) return "line wider than 92 code points";
  return {};
}

}  // namespace

std::string LayoutShapeViolation(std::string_view formatted, bool colour) {
  if (formatted.find('\t') != std::string_view::npos) return "tab";
  if (formatted.find("  ") != std::string_view::npos) return "two spaces in a row";
  // front() and back() below need at least one character.
  if (formatted.empty()) return {};
  if (formatted.front() == '\n' || formatted.back() == '\n') return "blank line at an end";
  std::string problem;
  std::size_t offset = 0;
  bool previous_blank = false;
  ForEachLine(formatted, [&](std::string_view line) {
    const std::size_t start = offset;
    // The extra one is the line feed: after lines of 5 and 0 bytes the offset has gone 0, 6, 7. It
    // moves before the returns below so that blank lines count too.
    offset += line.size() + 1;
    if (!problem.empty()) return;
    if (line.empty()) {
      if (previous_blank) problem = "two blank lines in a row";
      previous_blank = true;
      return;
    }
    if (previous_blank) {
      // The heading is matched against all the text from this line on, because its label may be
      // wrapped: \s and [^\]] both match a line feed. Consume matches only at the start of `rest`.
      re2::StringPiece rest(formatted.data() + start, formatted.size() - start);
      if (!re2::RE2::Consume(&rest, HeadingStart(colour))) problem = "blank line before a non-heading line";
    }
    previous_blank = false;
    if (problem.empty()) problem = LineViolation(line, colour);
  });
  return problem;
}

}  // namespace quillix::layout
