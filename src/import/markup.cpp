#include "import/markup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace quillix::import {

namespace {

constexpr std::string_view kBreak = "<br>";

// The characters plain text cannot keep as they are.
constexpr auto kPlainSpecial = [] {
  // Built at compile time and indexed by byte value; with 256 entries every unsigned char is a
  // valid index.
  std::array<bool, 256> t{};
  for (const char c : std::string_view("<>&\r\n")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// The cast matters because bytes of UTF-8 sequences can be negative as char, and passing such a
// value to the cctype functions is undefined.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':' || c == '.';
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The views point into the text being walked, so a Tag must not outlive it. `attrs` is all that
// stands between the name and the closing bracket, including leading spaces and the slash of a
// self-closed tag.
struct Tag {
  std::string_view raw;  // the whole "<...>"
  std::string name;      // lower case
  std::string_view attrs;
  bool closing = false;
};

// Appends text of a markup format: as it is (references stay references),
// a '<' that opens no tag escaped, and line breaks as <br> when asked.
void AppendMarkupText(std::string& out, std::string_view text, bool breaks) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      out += "&lt;";
    } else if (breaks && (c == '\n' || c == '\r')) {
      // CR LF is one line break, so the LF is stepped over here.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += kBreak;
    } else {
      out.push_back(c);
    }
  }
}

// Walks markup: `text(view)` for the text between tags, `tag(Tag)` for each
// tag. Comments, processing instructions and declarations are dropped; the
// content of a CDATA section is text; a '<' that opens no tag is text.
template <class OnText, class OnTag>
void Walk(std::string_view in, OnText text, OnTag tag) {
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t lt = in.find('<', i);
    if (lt == std::string_view::npos) {
      text(in.substr(i));
      return;
    }
    if (lt > i) text(in.substr(i, lt - i));
    const std::string_view rest = in.substr(lt);
    if (rest.starts_with("<!--")) {
      // The search starts behind the four opening characters, so that their own dashes cannot
      // count as the end. A comment that is never closed swallows the rest of the input.
      const std::size_t end = rest.find("-->", 4);
      if (end == std::string_view::npos) return;
      i = lt + end + 3;
      continue;
    }
    // Has to come before the test for declarations, which would also match this opening and drop
    // the section's content up to the first closing bracket.
    if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = rest.find("]]>", 9);
      if (end == std::string_view::npos) {
        text(rest.substr(9));
        return;
      }
      text(rest.substr(9, end - 9));
      // `end` counts from `lt`, where `rest` begins; the 3 steps over the end mark itself.
      i = lt + end + 3;
      continue;
    }
    const bool closing = rest.size() > 1 && rest[1] == '/';
    const std::size_t name_at = closing ? 2 : 1;
    const bool other = rest.size() > 1 && (rest[1] == '!' || rest[1] == '?');
    const std::size_t gt = rest.find('>');
    // A tag needs a closing bracket somewhere after it and a letter at the start of its name. In
    // "a < b" a space follows, so the bracket is passed on as text and the scan resumes right
    // behind it, where a real tag can still be found.
    if (gt == std::string_view::npos || (!other && (rest.size() <= name_at || !IsNameStart(rest[name_at])))) {
      text(rest.substr(0, 1));  // a lone '<'
      i = lt + 1;
      continue;
    }
    i = lt + gt + 1;
    if (other) continue;
    // Stops at the first character that cannot be in a name, so the slash of a self-closed tag
    // stays in `attrs`, where the tests for it look.
    std::size_t name_end = name_at;
    while (name_end < gt && IsNameChar(rest[name_end])) ++name_end;
    Tag t;
    t.raw = rest.substr(0, gt + 1);
    t.name = Lower(rest.substr(name_at, name_end - name_at));
    t.attrs = rest.substr(name_end, gt - name_end);
    t.closing = closing;
    tag(t);
  }
}

// Leaves out everything up to the closing tag of `name`.
class Skipper {
 public:
  bool skipping() const { return depth_ > 0; }
  // True when the tag belongs to a skipped element.
  bool Consumes(const Tag& t, std::initializer_list<std::string_view> names) {
    // Only tags of the skipped name change the depth, so a nested element of that name does not
    // end the skip early: the depth runs 1, 2, 1, 0. The last closing tag is consumed too.
    if (depth_ > 0) {
      if (t.name == name_) depth_ += t.closing ? -1 : (t.attrs.ends_with("/") ? 0 : 1);
      return true;
    }
    // A self-closed element has no content and must not start a skip, or the text after it would
    // be lost while waiting for a closing tag.
    if (!t.closing && std::find(names.begin(), names.end(), t.name) != names.end() &&
        !t.attrs.ends_with("/")) {
      name_ = t.name;
      depth_ = 1;
      return true;
    }
    return false;
  }

 private:
  std::string name_;
  int depth_ = 0;
};

bool IsHtmlBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p",  "div", "li",    "tr", "dt",        "dd",
                                                 "ul", "ol",  "table", "h1", "h2",        "h3",
                                                 "h4", "h5",  "h6",    "hr", "blockquote"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

// The value of attribute `key` of a tag ("" when absent), lower case.
std::string Attribute(std::string_view attrs, std::string_view key) {
  const std::string lower = Lower(attrs);
  std::size_t at = 0;
  while ((at = lower.find(key, at)) != std::string::npos) {
    // The key must start a name of its own: looking for "weight" also hits the end of
    // "font_weight", but the underscore before it rules that match out.
    const bool starts = at == 0 || !IsNameChar(lower[at - 1]);
    std::size_t j = at + key.size();
    while (j < lower.size() && lower[j] == ' ') ++j;
    if (starts && j < lower.size() && lower[j] == '=') {
      ++j;
      while (j < lower.size() && lower[j] == ' ') ++j;
      if (j < lower.size() && (lower[j] == '"' || lower[j] == '\'')) {
        const std::size_t end = lower.find(lower[j], j + 1);
        // Without a closing quote the value runs to the end of the attributes.
        return lower.substr(j + 1, end == std::string::npos ? std::string::npos : end - j - 1);
      }
      std::size_t end = j;
      while (end < lower.size() && lower[end] != ' ' && lower[end] != '/') ++end;
      return lower.substr(j, end - j);
    }
    at += key.size();
  }
  return "";
}

bool BoldWeight(std::string_view w) {
  // Takes a weight by name or by number: "700" is bold, "500" is not. The test for empty has to
  // precede the look at the first character.
  return w == "bold" || w == "ultrabold" || w == "heavy" || w == "ultraheavy" || w == "semibold" ||
         (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0])) &&
          std::atoi(std::string(w).c_str()) >= 600);
}

std::size_t Indent(std::string_view line) {
  std::size_t n = 0;
  for (const char c : line) {
    if (c == ' ')
      ++n;
    else if (c == '\t')
      n = (n / 8 + 1) * 8;
    else
      break;
  }
  return n;
}

// Code points, near enough for guessing a wrap width: the bytes that do
// not continue a UTF-8 sequence.
std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// "1. ", "12: ", "(a) ", "n 1: ", "adj 2: ", "Note: ", "Synonym: ".
bool OpensItem(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && i < 3 && IsDigit(s[i])) ++i;
  // A leading digit settles the answer here. At most three digits are taken, so a line starting
  // with a year such as "1984. " opens no item.
  if (i > 0) return i < s.size() && (s[i] == '.' || s[i] == ':') && (i + 1 == s.size() || s[i + 1] == ' ');
  if (s.starts_with('(')) {
    const std::size_t close = s.find(')');
    // Allows one to three characters between the parentheses, so "(iii) " opens an item and a
    // longer remark does not.
    return close != std::string_view::npos && close >= 2 && close <= 4 && close + 1 < s.size() &&
           s[close + 1] == ' ';
  }
  while (i < s.size() && i < 4 && IsLower(s[i])) ++i;
  // One to four lower-case letters, a space, one to three digits and a colon; what follows the
  // colon does not matter.
  if (i > 0 && i < s.size() && s[i] == ' ') {
    std::size_t j = i + 1;
    while (j < s.size() && j - i - 1 < 3 && IsDigit(s[j])) ++j;
    if (j > i + 1 && j < s.size() && s[j] == ':') return true;
  }
  // A capital and up to eleven lower-case letters before the colon, so a longer word is taken as
  // running text.
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') {
    std::size_t j = 1;
    while (j < s.size() && j < 12 && IsLower(s[j])) ++j;
    return j < s.size() && s[j] == ':' && (j + 1 == s.size() || s[j + 1] == ' ');
  }
  return false;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsClosingPunctuation(char c) { return std::string_view(".,;:!?)]}").find(c) != std::string_view::npos; }
bool IsOpeningPunctuation(char c) { return c == '(' || c == '[' || c == '{'; }
bool EndsLine(std::string_view out) { return out.ends_with(kBreak); }

// The XDXF elements that display as parts of their own: a transcription,
// an abbreviation, a part of speech, a grammar note, a translation, a
// comment, a reference.
bool IsXdxfPart(std::string_view name) {
  static constexpr std::string_view kParts[] = {"tr", "abr", "pos", "gr", "dtrn", "co", "kref", "iref", "ex"};
  return std::find(std::begin(kParts), std::end(kParts), name) != std::end(kParts);
}

// Takes the next line off `text`, without its trailing blanks.
std::string_view NextLine(std::string_view& text) {
  const std::size_t nl = text.find('\n');
  std::string_view line = text.substr(0, nl);
  text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// A line that is one bracketed note, as GCIDE's "[1913 Webster]".
bool IsNote(std::string_view s) {
  return s.size() > 2 && s.front() == '[' && s.back() == ']' && s.find('[', 1) == std::string_view::npos;
}

}  // namespace

void WrapWidth::Add(std::string_view text) {
  while (!text.empty()) {
    const std::string_view line = NextLine(text);
    if (line.empty()) continue;
    ++counts_[std::min(Columns(line), kLongest + 1)];
    ++lines_;
  }
}

// The narrowest width that at most 1 line in 200 exceeds, when a fifth of
// the lines or more end within the last 8 columns before it: text wrapped
// greedily fills its lines to near the width. Too few lines tell nothing.
std::size_t WrapWidth::Guess() const {
  constexpr std::size_t kNear = 8;
  if (lines_ < 50) return 0;
  std::uint64_t above = lines_;
  for (std::size_t w = 1; w <= kLongest; ++w) {
    above -= counts_[w];
    if (w < 30 || above * 200 > lines_) continue;
    std::uint64_t near = 0;
    for (std::size_t k = w + 1 - kNear; k <= w; ++k) near += counts_[k];
    return near * 5 >= lines_ ? w : 0;
  }
  return 0;
}

void AppendWrappedPlain(std::string& out, std::string_view text, std::size_t source_width) {
  std::vector<std::string_view> lines;
  std::size_t width = source_width;  // what the text was wrapped to
  while (!text.empty()) {
    const std::string_view line = NextLine(text);
    lines.push_back(line);
    if (source_width == 0) width = std::max(width, Columns(line));
  }
  std::string paragraph;
  std::size_t first_indent = 0;
  std::size_t last_width = 0;  // of the line before
  bool open = false;
  const std::size_t start = out.size();
  const auto flush = [&] {
    if (!open) return;
    if (out.size() > start) out += kBreak;
    AppendPlain(out, paragraph);
    paragraph.clear();
    open = false;
  };
  for (const std::string_view line : lines) {
    const std::size_t indent = Indent(line);
    std::string_view body = line;
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
    if (body.empty()) {
      flush();
      continue;
    }
    // A line was wrapped when the next word would not have fitted on it.
    const std::string_view word = body.substr(0, body.find(' '));
    const bool wrapped = last_width + 1 + Columns(word) > width;
    last_width = Columns(line);
    const bool continues = source_width > 0 ? indent >= first_indent : indent > first_indent;
    if (open && wrapped && continues && !OpensItem(body) && !IsNote(body)) {
      paragraph += ' ';
      paragraph += body;
      continue;
    }
    flush();
    paragraph.assign(body);
    first_indent = indent;
    open = true;
  }
  flush();
}

void AppendPlain(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Runs of ordinary characters go in one piece.
    std::size_t special = i;
    while (special < text.size() && !kPlainSpecial[static_cast<unsigned char>(text[special])]) ++special;
    out.append(text.substr(i, special - i));
    if (special == text.size()) return;
    // Moves to the special character; the loop's own increment then steps past it.
    i = special;
    switch (const char c = text[i]) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        [[fallthrough]];
      case '\n':
        out += kBreak;
        break;
      default:
        out.push_back(c);
    }
  }
}

void AppendHtml(std::string& out, std::string_view html) {
  Skipper skip;
  Walk(
      html,
      [&](std::string_view text) {
        // Line breaks in HTML text are only white space, so they are passed on as they are.
        if (!skip.skipping()) AppendMarkupText(out, text, false);
      },
      [&](const Tag& t) {
        if (skip.Consumes(t, {"script", "style"})) return;
        if (t.name == "br") {
          out += kBreak;
        } else if (t.name == "strong") {
          out += t.closing ? "</b>" : "<b>";
        } else if (t.name == "em") {
          out += t.closing ? "</i>" : "<i>";
        } else if (IsHtmlBlock(t.name)) {
          // Opening and closing tags both come here, so a block gives a break before and after its
          // content.
          out += kBreak;
        } else if (t.name != "b" && t.name.starts_with('b')) {
          // The layout would read <big>, <body>, ... as bold.
        } else {
          out += t.raw;
        }
      });
}

void AppendXdxf(std::string& out, std::string_view xdxf) {
  Skipper skip;
  // What a closed key or part owes the text that follows it.
  enum class Owed { kNothing, kSpace, kBreak } owed = Owed::kNothing;
  const auto settle = [&] {
    if (owed == Owed::kBreak) out += kBreak;
    if (owed == Owed::kSpace && !out.empty() && !EndsLine(out) && out.back() != ' ') out += ' ';
    owed = Owed::kNothing;
  };
  Walk(
      xdxf,
      [&](std::string_view text) {
        if (skip.skipping()) return;
        if (owed == Owed::kBreak) {
          const std::size_t at = text.find_first_not_of(" \t");
          if (at == std::string_view::npos) return;
          text.remove_prefix(at);
          if (text.front() == '\n' || text.front() == '\r') owed = Owed::kNothing;
        } else if (owed == Owed::kSpace && !text.empty()) {
          if (IsSpace(text.front()) || IsClosingPunctuation(text.front())) owed = Owed::kNothing;
        }
        if (!text.empty()) settle();
        AppendMarkupText(out, text, true);
      },
      [&](const Tag& t) {
        if (skip.Consumes(t, {"rref"})) return;
        const std::string& n = t.name;
        const bool part = IsXdxfPart(n);
        if (t.closing) {
          if (n == "k" || n == "b") out += "</b>";
          if (n == "i" || n == "abr") out += "</i>";
          if (n == "tr") out += "]";
          if (n == "k") owed = Owed::kBreak;
          if (part && owed == Owed::kNothing) owed = Owed::kSpace;
          if (n == "br") owed = Owed::kNothing, out += kBreak;
          return;
        }
        if (n == "br" || n == "blockquote" || n == "def") {
          owed = Owed::kNothing;
          out += kBreak;
          return;
        }
        // A part written right after a word is a part of its own.
        if (part && owed == Owed::kNothing && !out.empty() && !EndsLine(out) && !IsSpace(out.back()) &&
            !IsOpeningPunctuation(out.back()))
          owed = Owed::kSpace;
        if (n == "k" || n == "b" || n == "i" || n == "abr" || n == "tr" || n == "ex") settle();
        if (n == "k" || n == "b") out += "<b>";
        if (n == "i" || n == "abr") out += "<i>";
        if (n == "tr") out += "[";
        if (n == "ex") out += "▷ ";
      });
}

void AppendPango(std::string& out, std::string_view pango) {
  std::vector<std::string> spans;  // what each open <span> wrote, to close
  Walk(
      pango, [&](std::string_view text) { AppendMarkupText(out, text, true); },
      [&](const Tag& t) {
        const std::string& n = t.name;
        if (n == "b" || n == "i") {
          out += t.closing ? "</" + n + ">" : "<" + n + ">";
        } else if (n == "br") {
          out += kBreak;
        } else if (n == "span" && !t.closing) {
          std::string close;
          std::string weight = Attribute(t.attrs, "weight");
          if (weight.empty()) weight = Attribute(t.attrs, "font_weight");
          std::string style = Attribute(t.attrs, "style");
          if (style.empty()) style = Attribute(t.attrs, "font_style");
          if (BoldWeight(weight)) out += "<b>", close = "</b>";
          // Closing tags are put together in reverse order, so a span both bold and italic closes
          // italic first and nests properly.
          if (style == "italic" || style == "oblique") out += "<i>", close = "</i>" + close;
          // Pushed even when empty: a plain span inside a bold one needs its own entry, or its
          // closing tag would end the bold.
          if (!t.attrs.ends_with("/")) spans.push_back(std::move(close));
        } else if (n == "span" && !spans.empty()) {
          out += spans.back();
          spans.pop_back();
        }
      });
}

}  // namespace quillix::import
