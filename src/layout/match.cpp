#include "layout/match.h"

#include <array>
#include <cstring>
#include <vector>

#include "layout/bytes.h"
#include "layout/decode.h"
#include "layout/text.h"

namespace quillix::layout {
namespace {

constexpr std::size_t npos = std::string_view::npos;

struct Span {
  std::size_t begin = npos, end = npos;
};

struct Match {
  std::size_t begin = npos, end = npos;
  std::array<Span, 3> groups;  // [0] is the whole match
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLower(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

std::size_t SkipPatternSpace(std::string_view s, std::size_t i) {
  while (i < s.size() && IsPatternSpace(s[i])) ++i;
  return i;
}

// Bytes of the letter ([가-힣A-Za-z]) at s[i], or 0.
std::size_t LetterAt(std::string_view s, std::size_t i) {
  if (IsAsciiLetter(s[i])) return 1;
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0xEA || b > 0xED) return 0;
  const utf8::Decoded d = DecodeFast(s, i);
  return d.cp >= 0xAC00 && d.cp <= 0xD7A3 ? d.size : 0;
}

}  // namespace

bool MayHoldHeading(std::string_view s) {
  for (std::size_t b = s.find('['); b != npos; b = s.find('[', b + 1)) {
    std::size_t j = b;
    while (j > 0 && IsPatternSpace(s[j - 1])) --j;
    if (j > 0 && IsDigit(s[j - 1])) return true;
  }
  return false;
}

// The letters, digits, blanks and brackets are disjoint classes, so the
// greedy match is the only one.
Heading HeadingFinder::At(std::size_t i) {
  const std::string_view s = text_;
  if (i >= s.size()) return {};
  std::size_t j = i;
  for (std::size_t n; j < s.size() && (n = LetterAt(s, j)) > 0;) j += n;
  if (j == i) return {};
  const std::size_t word_end = j;
  while (j < s.size() && j - word_end < 2 && IsDigit(s[j])) ++j;  // a third digit fails at '['
  if (j == word_end) return {};
  const std::size_t number_end = j;
  j = SkipPatternSpace(s, j);
  if (j >= s.size() || s[j] != '[') return {};
  const std::size_t end = close_.Next(j + 1);
  if (end == npos || end == j + 1) return {};
  return {word_end, number_end, end + 1};
}

namespace {

// One scanner per pattern: the leftmost match at or after `from`.
class Scanner {
 public:
  Scanner(std::string_view s, Pattern p)
      : s_(s), p_(p), starts_(s, StartBytes(p)), gt_(s, ">"), headings_(s) {}

  Match Find(std::size_t from) {
    for (std::size_t i = from; (i = candidate(i)) != npos; ++i) {
      Match m = At(i);
      if (m.begin != npos) {
        m.groups[0] = {m.begin, m.end};
        return m;
      }
    }
    return {};
  }

  // The next bold opening or closing tag at or after `from` (for a scanner
  // of kBoldOpenTag); `close` tells which.
  Match FindBoldTag(std::size_t from, bool& close) {
    for (std::size_t i = from; (i = candidate(i)) != npos; ++i) {
      if (Match m = BoldOpenTag(i); m.begin != npos) {
        close = false;
        return m;
      }
      if (Match m = BoldCloseTag(i); m.begin != npos) {
        close = true;
        return m;
      }
    }
    return {};
  }

 private:
  // The first position at or after i where a match may start.
  std::size_t candidate(std::size_t i) {
    if (i >= s_.size()) return npos;
    if (p_ != Pattern::kSubEntryHead) return starts_.Next(i);
    if (i == 0 || s_[i - 1] == '\n') return i;
    const std::size_t nl = starts_.Next(i);
    return nl == npos || nl + 1 == s_.size() ? npos : nl + 1;
  }

  // The bytes a match starts with (for ^, the line feed before it).
  static std::string_view StartBytes(Pattern p) {
    switch (p) {
      case Pattern::kLineBreakTag:
      case Pattern::kBoldOpenTag:
      case Pattern::kBoldCloseTag:
      case Pattern::kAnyTag:
        return "<";
      case Pattern::kSpaceRun:
        return " \t";
      case Pattern::kCdataEnd:
        return "]";
      case Pattern::kSentenceSubEntry:
        return ".!?";
      case Pattern::kSquareSubEntry:
        return "\xE2";
      case Pattern::kSentenceEnd:
      case Pattern::kSentenceDigit:
        return ".?";
      case Pattern::kSubEntryLine:
      case Pattern::kSubEntryHead:
        return "\n";
    }
    return {};
  }

  // The match that starts at candidate position i, if any.
  Match At(std::size_t i) {
    switch (p_) {
      case Pattern::kLineBreakTag:
        return LineBreakTag(i);
      case Pattern::kBoldOpenTag:
        return BoldOpenTag(i);
      case Pattern::kBoldCloseTag:
        return BoldCloseTag(i);
      case Pattern::kAnyTag:
        return AnyTag(i);
      case Pattern::kSpaceRun:
        return SpaceRun(i);
      case Pattern::kCdataEnd:
        return CdataEnd(i);
      case Pattern::kSentenceSubEntry:
        return SentenceSubEntry(i);
      case Pattern::kSquareSubEntry:
        return SquareSubEntry(i);
      case Pattern::kSentenceEnd:
        return SentenceEnd(i);
      case Pattern::kSentenceDigit:
        return SentenceDigit(i);
      case Pattern::kSubEntryLine:
        return SubEntryLine(i);
      case Pattern::kSubEntryHead:
        return SubEntryHead(i);
    }
    return {};
  }

  bool has(std::size_t i, char c) const { return i < s_.size() && s_[i] == c; }
  bool HasLower(std::size_t i, char lower) const { return i < s_.size() && IsLower(s_[i], lower); }

  Match LineBreakTag(std::size_t i) const {
    if (!HasLower(i + 1, 'b') || !HasLower(i + 2, 'r')) return {};
    std::size_t j = SkipPatternSpace(s_, i + 3);
    if (has(j, '/')) ++j;
    if (!has(j, '>')) return {};
    return {i, j + 1, {}};
  }
  Match BoldOpenTag(std::size_t i) {
    if (!HasLower(i + 1, 'b')) return {};
    const std::size_t gt = gt_.Next(i + 2);
    if (gt == npos) return {};
    return {i, gt + 1, {}};
  }
  Match BoldCloseTag(std::size_t i) const {
    if (!has(i + 1, '/') || !HasLower(i + 2, 'b') || !has(i + 3, '>')) return {};
    return {i, i + 4, {}};
  }
  Match AnyTag(std::size_t i) {
    const std::size_t gt = gt_.Next(i + 1);
    if (gt == npos || gt == i + 1) return {};
    return {i, gt + 1, {}};
  }
  Match SpaceRun(std::size_t i) const {
    std::size_t j = i;
    while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t')) ++j;
    return {i, j, {}};
  }
  Match CdataEnd(std::size_t i) const {
    if (!has(i + 1, ']')) return {};
    const std::size_t j = SkipPatternSpace(s_, i + 2);
    if (!has(j, '>')) return {};
    return {i, j + 1, {}};
  }
  Match SentenceSubEntry(std::size_t i) {
    const std::size_t start = SkipPatternSpace(s_, i + 1);
    const Heading h = headings_.At(start);
    if (h.end == npos) return {};
    return {i, h.end, {Span{}, Span{i, i + 1}, Span{start, h.end}}};
  }
  Match SquareSubEntry(std::size_t i) {
    if (s_.compare(i, 3, "\u25AB") != 0) return {};
    const std::size_t start = SkipPatternSpace(s_, i + 3);
    const Heading h = headings_.At(start);
    if (h.end == npos) return {};
    return {i, h.end, {Span{}, Span{start, h.word_end}, Span{h.word_end, h.end}}};
  }
  Match SentenceEnd(std::size_t i) const {
    const std::size_t j = SkipPatternSpace(s_, i + 1);
    if (j == i + 1) return {};
    return {i, j, {Span{}, Span{i, i + 1}, Span{}}};
  }
  Match SentenceDigit(std::size_t i) const {
    if (i + 1 >= s_.size() || !IsDigit(s_[i + 1])) return {};
    return {i, i + 2, {Span{}, Span{i, i + 1}, Span{i + 1, i + 2}}};
  }
  Match SubEntryLine(std::size_t i) {
    const Heading h = headings_.At(i + 1);
    if (h.end == npos) return {};
    return {i, h.end, {Span{}, Span{i + 1, h.end}, Span{}}};
  }
  Match SubEntryHead(std::size_t i) {
    const Heading h = headings_.At(i);
    if (h.end == npos) return {};
    return {i, h.end, {Span{}, Span{i, h.number_end}, Span{h.number_end, h.end}}};
  }

  std::string_view s_;
  Pattern p_;
  ByteFinder starts_;
  ByteFinder gt_;
  HeadingFinder headings_;
};

// A rewrite split once into literal pieces and group references (kept in
// place when there are few, as there always are in the layout).
class Rewrite {
 public:
  explicit Rewrite(std::string_view text) {
    ForEachPiece(text, [&](const Piece&) { ++count_; });
    if (count_ > inline_.size()) heap_.resize(count_);
    std::size_t k = 0;
    ForEachPiece(text, [&](const Piece& p) { pieces()[k++] = p; });
  }

  void AppendTo(std::string& out, std::string_view s, const Match& m) const {
    for (std::size_t k = 0; k < count_; ++k) {
      const Piece& p = pieces()[k];
      if (p.group < 0) {
        out.append(p.literal);
      } else if (const Span g = m.groups[static_cast<std::size_t>(p.group)]; g.begin != npos) {
        out.append(s, g.begin, g.end - g.begin);
      }
    }
  }

 private:
  struct Piece {
    std::string_view literal;
    int group = -1;
  };

  template <class F>
  static void ForEachPiece(std::string_view text, F&& f) {
    std::size_t literal = 0;
    const auto flush = [&](std::size_t end) {
      if (end > literal) f(Piece{text.substr(literal, end - literal), -1});
    };
    for (std::size_t k = 0; k + 1 < text.size(); ++k) {
      if (text[k] != '\\') continue;
      flush(k);
      const char next = text[++k];
      if (next >= '0' && next <= '2') {
        f(Piece{{}, next - '0'});
        literal = k + 1;
      } else {
        literal = k;  // "\\" stands for one backslash
      }
    }
    flush(text.size());
  }

  Piece* pieces() { return count_ > inline_.size() ? heap_.data() : inline_.data(); }
  const Piece* pieces() const { return count_ > inline_.size() ? heap_.data() : inline_.data(); }

  std::array<Piece, 8> inline_{};
  std::vector<Piece> heap_;
  std::size_t count_ = 0;
};

// The fewest bytes a match of the pattern can have, for the patterns whose
// scanners never look behind the position they scan from; 0 for the others.
std::size_t ShortestMatch(Pattern pattern) {
  switch (pattern) {
    case Pattern::kLineBreakTag:
      return 4;  // <br>
    case Pattern::kAnyTag:
      return 3;  // <x>
    case Pattern::kSpaceRun:
      return 1;
    case Pattern::kCdataEnd:
      return 3;  // ]]>
    default:
      return 0;
  }
}

// A fixed rewrite no longer than any match: the text is rewritten in place,
// always behind the position the scanner reads from.
int ReplaceInPlace(std::string& text, Scanner& scanner, Match m, std::string_view rewrite) {
  std::size_t write = 0;
  std::size_t pos = 0;
  int count = 0;
  for (; m.begin != npos; m = scanner.Find(pos), ++count) {
    std::memmove(text.data() + write, text.data() + pos, m.begin - pos);
    write += m.begin - pos;
    std::memcpy(text.data() + write, rewrite.data(), rewrite.size());
    write += rewrite.size();
    pos = m.end;
  }
  std::memmove(text.data() + write, text.data() + pos, text.size() - pos);
  text.resize(write + text.size() - pos);
  return count;
}

}  // namespace

int ReplacePattern(std::string& text, Pattern pattern, std::string_view rewrite, std::string& spare) {
  Scanner scanner(text, pattern);
  Match m = scanner.Find(0);
  if (m.begin == npos) return 0;
  if (rewrite.find('\\') == npos && rewrite.size() <= ShortestMatch(pattern))
    return ReplaceInPlace(text, scanner, m, rewrite);
  const Rewrite parsed(rewrite);
  std::string& out = spare;
  out.clear();
  out.reserve(text.size() + text.size() / 8 + rewrite.size());
  std::size_t pos = 0;
  int count = 0;
  for (; m.begin != npos; m = scanner.Find(pos), ++count) {
    out.append(text, pos, m.begin - pos);
    parsed.AppendTo(out, text, m);
    pos = m.end;
  }
  out.append(text, pos);
  text.swap(out);
  return count;
}

void ReplaceBoldTags(std::string& text, std::string_view open, std::string_view close, std::string& spare) {
  // One pass gives what the two do: a closing tag begins "</", which never
  // starts an opening tag; an opening tag ends at the first '>' after its
  // '<', so a closing tag that starts inside one lies wholly inside it; and
  // neither replacement holds a '<'.
  Scanner scanner(text, Pattern::kBoldOpenTag);
  bool is_close = false;
  Match m = scanner.FindBoldTag(0, is_close);
  if (m.begin == npos) return;
  std::string& out = spare;
  out.clear();
  out.reserve(text.size() + text.size() / 4);
  std::size_t pos = 0;
  for (; m.begin != npos; m = scanner.FindBoldTag(pos, is_close)) {
    out.append(text, pos, m.begin - pos).append(is_close ? close : open);
    pos = m.end;
  }
  out.append(text, pos);
  text.swap(out);
}

}  // namespace quillix::layout
