#include "layout/wrap.h"

#include <cstdint>

#include "base/utf8.h"
#include "layout/bytes.h"
#include "layout/decode.h"
#include "layout/items.h"
#include "layout/steps.h"
#include "layout/text.h"

namespace quillix::layout {
namespace {

struct Word {
  std::string_view text;
  std::int64_t width = 0;  // code points
};

// Calls `f` with each word of `text` (words are separated by runs of
// Unicode white space) and returns the number of words.
template <class F>
std::size_t ForEachWord(std::string_view text, F&& f) {
  std::size_t count = 0;
  std::size_t start = std::string_view::npos;
  std::int64_t width = 0;
  for (std::size_t i = 0; i <= text.size();) {
    const utf8::Decoded d = i < text.size() ? DecodeFast(text, i) : utf8::Decoded{' ', 1};
    if (!IsSpaceFast(d.cp)) {  // an invalid byte is not blank
      if (start == std::string_view::npos) start = i, width = 0;
      ++width;
    } else if (start != std::string_view::npos) {
      f(Word{text.substr(start, i - start), width});
      ++count;
      start = std::string_view::npos;
    }
    i += d.size;
  }
  return count;
}

bool fits(std::string_view text, std::int64_t width) {
  if (static_cast<std::int64_t>(text.size()) <= width) return true;  // bytes >= code points
  return static_cast<std::int64_t>(CountCodePoints(text)) <= width;
}

// Appends the greedy wrap of `text`, which does not fit (both callers have
// asked), to `out`, lines separated by '\n'; blank text adds nothing.
// Returns the number of lines appended.
std::size_t AppendWrapped(std::string_view text, std::int64_t width, std::string& out) {
  std::size_t lines = 0;
  std::int64_t line_width = -1;  // no current line yet
  ForEachWord(text, [&](const Word& w) {
    if (line_width >= 0 && line_width + 1 + w.width <= width) {
      out.push_back(' ');
      line_width += 1 + w.width;
    } else {
      if (line_width >= 0) out.push_back('\n');
      line_width = w.width;
      ++lines;
    }
    out.append(w.text);
  });
  return lines;
}

// Appends `text` with every run of spaces and tabs reduced to one space.
void AppendTidy(std::string_view text, std::string& out) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool run = text[i] == '\t' ||
                     (text[i] == ' ' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t'));
    if (!run) continue;  // a lone space stays as it is
    out.append(text.substr(copied, i - copied)).push_back(' ');
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    copied = i--;
  }
  out.append(text.substr(copied));
}

// Bytes where a piece may end: a line feed, a sentence end, and the first
// bytes of the item markers.
constexpr ByteSet kPieceStops("\n.?\xE1\xE2");

// Appends each trimmed, non-empty piece on a line of its own, wrapped.
class PieceWriter {
 public:
  // Pieces are parts of `whole`, given in order.
  PieceWriter(std::string_view whole, std::int64_t width, bool tidy, std::string& out)
      : whole_(whole), runs_(whole), width_(width), tidy_(tidy), out_(out) {}

  void piece(std::string_view text) {
    text = TrimView(text);
    if (text.empty()) return;
    if (!first_) out_.push_back('\n');
    first_ = false;
    if (!fits(text, width_)) {
      AppendWrapped(text, width_, out_);  // wrapped lines hold single spaces
    } else if (tidy_ && HasBlankRun(text)) {
      AppendTidy(text, out_);
    } else {
      out_.append(text);
    }
  }

 private:
  // True when the piece holds a tab or two spaces in a row, the only runs
  // of [ \t]+ that tidying changes. A trimmed piece ends in neither a space
  // nor a tab, so a run that starts in it lies wholly in it.
  bool HasBlankRun(std::string_view text) {
    const auto begin = static_cast<std::size_t>(text.data() - whole_.data());
    return runs_.Next(begin) < begin + text.size();
  }

  std::string_view whole_;
  BlankRunFinder runs_;
  std::int64_t width_;
  bool tidy_;
  std::string& out_;
  bool first_ = true;
};

}  // namespace

// Splitting each trimmed line into sentences and trimming the sentences is
// the same as cutting the text into pieces at every line feed and sentence
// end and trimming the pieces: trimming a line only removes blanks that end
// up at an end of its first or last piece. The two sentence patterns,
// ([.?])\s+ -> "$1\n" and then ([.?])([0-9]) -> "$1\n$2", amount to a cut
// after every '.' or '?' that is followed by \s blanks or by a digit (the
// first pattern leaves every '.' and '?' in place and puts '\n', never a
// digit, after those it matches, so the second matches exactly where a
// digit followed). The blanks after such a cut begin the next piece and are
// trimmed with it.
//
// With `item_lines`, a cut also goes before every item marker: putting a
// '\n' before each marker that does not already start a line gives the same
// pieces, as a cut before a marker that starts a line only adds an empty
// piece.
void WrapText(std::string_view text, int width, bool tidy, bool item_lines, std::string& out) {
  out.clear();
  out.reserve(text.size() + text.size() / 16 + 16);
  PieceWriter writer(text, width, tidy, out);
  std::size_t start = 0;
  kPieceStops.ForEach(text, [&](std::size_t i) {
    if (text[i] == '\n') {
      writer.piece(text.substr(start, i - start));
      start = i + 1;
    } else if (text[i] == '.' || text[i] == '?') {
      if (i + 1 < text.size() &&
          (IsPatternSpace(text[i + 1]) || (text[i + 1] >= '0' && text[i + 1] <= '9'))) {
        writer.piece(text.substr(start, i + 1 - start));
        start = i + 1;
      }
    } else if (item_lines && ItemMarkerAt(text, i)) {
      writer.piece(text.substr(start, i - start));
      start = i;
    }
  });
  writer.piece(text.substr(start));
}

std::string WrapDefinitionText(std::string_view text, int width) {
  if (width < 20) return std::string(text);
  std::string out;
  WrapText(text, width, false, false, out);
  return out;
}

std::vector<std::string> WrapBySpaces(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (fits(text, width)) {
    lines.emplace_back(text);
    return lines;
  }
  lines.reserve(ForEachWord(text, [](const Word&) {}) / 4 + 1);
  std::string joined;
  if (AppendWrapped(text, width, joined) == 0) {
    lines.emplace_back();  // blank text
    return lines;
  }
  ForEachLine(joined, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace quillix::layout
