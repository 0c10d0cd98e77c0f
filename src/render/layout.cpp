#include "render/layout.h"

#include "render/html_entities.h"
#include "render/layout_items.h"
#include "render/layout_match.h"
#include "render/layout_text.h"
#include "render/layout_wrap.h"

namespace quillix::render {
namespace {

constexpr int kWrapWidth = 92;
constexpr std::size_t npos = std::string::npos;

constexpr std::string_view kSmallSquare = "\u25AB";  // separates sub-entries
constexpr std::string_view kReplacementChar = "\uFFFD";

// Bold spans of the coloured form travel through the layout as these
// markers; the NUL bytes keep tag patterns, trimming and word splitting off
// them.
constexpr std::string_view kBoldOpenMarker{"\0BOLD_OPEN\0", 11};
constexpr std::string_view kBoldCloseMarker{"\0BOLD_CLOSE\0", 12};

constexpr std::string_view kBoldColour = "\x1b[1;95m";  // bold bright magenta
constexpr std::string_view kReset = "\x1b[0m";
// Bold bright cyan word and number, then the label.
constexpr std::string_view kHeadingRewrite = "\x1b[1;96m\\1\x1b[0m\\2";

// Every step below first checks cheaply whether it can change anything, as
// most definitions need only a few of them.

// Every step rewrites `s` in place or through `spare` (see layout_text.h).

// Drops every U+FFFD, then turns "\r\n" and every other '\r' into '\n'.
// Bytes that are not valid UTF-8 are kept: dropping a U+FFFD (or a tag,
// later) can join the bytes around it into a valid character.
void removeReplacementsAndCarriageReturns(std::string& s) {
  if (s.find(kReplacementChar) != npos) replaceLiteral(s, kReplacementChar, "");
  if (s.find('\r') == npos) return;
  std::size_t write = 0;
  for (std::size_t read = 0; read < s.size(); ++read) {
    if (s[read] != '\r') {
      s[write++] = s[read];
      continue;
    }
    s[write++] = '\n';
    if (read + 1 < s.size() && s[read + 1] == '\n') ++read;
  }
  s.resize(write);
}

// Line-break tags become line breaks and bold tags markers (coloured form
// only); every other tag is removed.
void replaceTags(std::string& s, bool colour, std::string& spare) {
  if (s.find('<') == npos) return;
  replacePattern(s, Pattern::kLineBreakTag, "\n", spare);
  if (colour) replaceBoldTags(s, kBoldOpenMarker, kBoldCloseMarker, spare);
  replacePattern(s, Pattern::kAnyTag, "", spare);
}

void decodeReferences(std::string& s, std::string& spare) {
  if (s.find('&') == npos) return;
  spare.clear();
  spare.reserve(s.size());
  appendHtmlDecoded(s, spare);
  s.swap(spare);
}

// True when some '[' follows a digit, with only \s blanks between: every
// sub-entry heading has one, so without it the heading patterns find
// nothing. (Asked afresh before each heading step, as replacing ▫ and
// trimming lines can bring a digit and a '[' together.)
bool mayHaveHeading(std::string_view s) {
  for (std::size_t b = s.find('['); b != npos; b = s.find('[', b + 1)) {
    std::size_t j = b;
    while (j > 0 &&
           (s[j - 1] == ' ' || s[j - 1] == '\t' || s[j - 1] == '\n' || s[j - 1] == '\f' || s[j - 1] == '\r'))
      --j;
    if (j > 0 && s[j - 1] >= '0' && s[j - 1] <= '9') return true;
  }
  return false;
}

// Puts sub-entries on lines of their own; the item markers are left to the
// caller.
void subEntryLines(std::string& s, std::string& spare) {
  // Every step below replaces what it removes by a line feed, so no bytes
  // become neighbours: turning invalid bytes into U+FFFD first gives what
  // reading them as U+FFFD at each step gives, and the item-marker step
  // would write them as U+FFFD anyway.
  makeValidUtf8(s, spare);
  if (s.find(kSmallSquare) != npos) {
    if (mayHaveHeading(s)) replacePattern(s, Pattern::kSquareSubEntry, "\n\\1\\2", spare);
    replaceLiteral(s, kSmallSquare, "\n");  // may bring a digit and a '[' together
  }
  if (mayHaveHeading(s)) replacePattern(s, Pattern::kSentenceSubEntry, "\\1\n\\2", spare);
}

void subEntrySpacing(std::string& s, std::string& spare) {
  if (s.find('\n') != npos && mayHaveHeading(s)) replacePattern(s, Pattern::kSubEntryLine, "\n\n\\1", spare);
  if (!s.empty() && s.front() == '\n') s.erase(0, 1);
}

// Bold markers become colour sequences, in one pass as both begin with NUL.
void colourBoldSpans(std::string& s, std::string& spare) {
  std::size_t nul = s.find('\0');
  if (nul == npos) return;
  std::string& out = spare;
  out.clear();
  out.reserve(s.size());
  std::size_t copied = 0;
  for (; nul != npos; nul = s.find('\0', nul + 1)) {
    const std::string_view rest = std::string_view(s).substr(nul);
    const std::string_view colour = rest.starts_with(kBoldOpenMarker)    ? kBoldColour
                                    : rest.starts_with(kBoldCloseMarker) ? kReset
                                                                         : std::string_view();
    if (colour.empty()) continue;
    out.append(s, copied, nul - copied).append(colour);
    copied = nul + (colour == kReset ? kBoldCloseMarker.size() : kBoldOpenMarker.size());
    nul = copied - 1;
  }
  out.append(s, copied);
  s.swap(out);
}

void applyColours(std::string& s, std::string& spare) {
  colourBoldSpans(s, spare);
  if (mayHaveHeading(s)) replacePattern(s, Pattern::kSubEntryHead, kHeadingRewrite, spare);
}

// The two buffers of one thread's formatting, kept from call to call (the
// result is copied out); buffers grown past kKeptCapacity are given back.
struct Buffers {
  std::string text;
  std::string spare;

  static constexpr std::size_t kKeptCapacity = 64 * 1024;
  void trim() {
    if (text.capacity() > kKeptCapacity) std::string().swap(text);
    if (spare.capacity() > kKeptCapacity) std::string().swap(spare);
  }
};

}  // namespace

std::string formatDefinitionForOutput(std::string_view text, bool colour) {
  if (trimView(text).empty()) return {};
  thread_local Buffers buffers;
  std::string& s = buffers.text;
  std::string& spare = buffers.spare;
  s.assign(text);
  removeReplacementsAndCarriageReturns(s);
  replaceTags(s, colour, spare);
  decodeReferences(s, spare);
  if (s.find("]]") != npos) replacePattern(s, Pattern::kCdataEnd, "", spare);
  subEntryLines(s, spare);
  // Wrapping also puts the item markers on new lines, reduces runs of
  // blanks and leaves every line trimmed and the text without blank ends.
  wrapText(s, kWrapWidth, true, true, spare);
  s.swap(spare);
  subEntrySpacing(s, spare);
  if (colour) applyColours(s, spare);
  std::string result(s);
  buffers.trim();
  return result;
}

std::string applyReadableLayout(std::string_view text) {
  std::string s(text);
  std::string spare;
  subEntryLines(s, spare);
  breakBeforeMarkers(s, kItemMarkers, spare);
  trimEachLine(s);
  return s;
}

std::string addLineBreakBeforeMarkers(std::string_view text, std::string_view markers) {
  std::string s(text);
  s.reserve(text.size() + 32);
  // Reading an invalid byte as U+FFFD and writing it out as U+FFFD is the
  // same as replacing it first: U+FFFD is not a line feed.
  std::string spare;
  makeValidUtf8(s, spare);
  breakBeforeMarkers(s, markers, spare);
  return s;
}

std::string addSubEntrySpacing(std::string_view text) {
  std::string s(text);
  std::string spare;
  subEntrySpacing(s, spare);
  return s;
}

}  // namespace quillix::render
