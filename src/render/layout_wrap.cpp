/*
 * Breaks definition text into lines of a limited width, counted in code points. The text is cut at
 * its line feeds, each trimmed line is cut again after sentence ends, and the remaining pieces are
 * filled word by word. One flag, shared by all lines of a call, puts line feeds between output
 * lines only, so the result neither starts nor ends with one.
 */
#include <cstdint>

#include "base/utf8.h"
#include "render/layout.h"
#include "render/layout_patterns.h"
#include "render/layout_text.h"

namespace quillix::render {
namespace {

// Words separated by runs of Unicode white space.
std::vector<std::string_view> splitWords(std::string_view text) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    const bool blank = utf8::IsSpace(d.cp);  // an invalid byte is not blank
    if (blank && start != std::string_view::npos) {
      words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!blank && start == std::string_view::npos) {
      start = i;
    }
    i += d.size;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// Breaks one trimmed line after each sentence end and appends its wrapped
// lines to `out`.
void wrapLine(std::string_view line, int width, std::string& out, bool& first) {
  std::string s(line);
  if (s.find_first_of(".?") != std::string::npos) {
    // The order matters little to the digits: "One. 2 two" is broken here, and the next pattern
    // then finds no digit directly after the stop.
    replaceMatches(s, sentenceEndRe(), "\\1\n");
    replaceMatches(s, sentenceDigitRe(), "\\1\n\\2");
  }
  forEachLine(s, [&](std::string_view piece) {
    piece = utf8::TrimSpace(piece);
    if (piece.empty()) return;
    for (const std::string& wrapped : wrapBySpaces(piece, width)) {
      if (!first) out.push_back('\n');
      first = false;
      out.append(wrapped);
    }
  });
}

}  // namespace

std::string wrapDefinitionText(std::string_view text, int width) {
  // Below 20 the text comes back unchanged, blank lines included; from 20 on, blank lines are
  // dropped.
  if (width < 20) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  bool first = true;
  forEachLine(text, [&](std::string_view line) {
    line = utf8::TrimSpace(line);
    if (!line.empty()) wrapLine(line, width, out, first);
  });
  return out;
}

std::vector<std::string> wrapBySpaces(std::string_view text, int width) {
  std::vector<std::string> lines;
  const auto limit = static_cast<std::int64_t>(width);
  // Text that fits keeps its inner white space; wider text gets single blanks between words.
  if (static_cast<std::int64_t>(utf8::CountCodePoints(text)) <= limit) {
    lines.emplace_back(text);
    return lines;
  }
  const std::vector<std::string_view> words = splitWords(text);
  lines.reserve(words.size() / 4 + 1);
  // Reached by text of white space alone that is wider than the limit; front() below needs a word.
  if (words.empty()) {
    lines.emplace_back();
    return lines;
  }
  std::string current(words.front());
  auto current_width = static_cast<std::int64_t>(utf8::CountCodePoints(current));
  for (std::size_t k = 1; k < words.size(); ++k) {
    const auto word_width = static_cast<std::int64_t>(utf8::CountCodePoints(words[k]));
    // The 1 is the joining blank: at limit 20, a line of 12 takes a word of 7 but not one of 8. A
    // word wider than the limit gets its own line, unbroken.
    if (current_width + 1 + word_width > limit) {
      lines.push_back(std::move(current));
      current.assign(words[k]);
      current_width = word_width;
    } else {
      current.append(" ").append(words[k]);
      current_width += 1 + word_width;
    }
  }
  lines.push_back(std::move(current));
  return lines;
}

}  // namespace quillix::render
