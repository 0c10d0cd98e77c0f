#include "render/layout.h"

#include <cstring>

#include "base/utf8.h"
#include "render/html_entities.h"
#include "render/layout_patterns.h"
#include "render/layout_text.h"

namespace quillix::render {
namespace {

constexpr int kWrapWidth = 92;

// Item markers ▷ ▶ ♣ ᆞ, each of which starts a new line.
constexpr std::string_view kItemMarkers = "\u25B7\u25B6\u2663\u119E";
constexpr std::string_view kSmallSquare = "\u25AB";  // separates sub-entries
constexpr std::string_view kReplacementChar = "\uFFFD";

// Bold spans of the coloured form travel through the layout as these
// markers; the NUL bytes keep tag patterns, trimming and word splitting off
// them.
constexpr std::string_view kBoldOpenMarker{"\0BOLD_OPEN\0", 11};
constexpr std::string_view kBoldCloseMarker{"\0BOLD_CLOSE\0", 12};

constexpr std::string_view kBoldColour = "\x1b[1;95m";     // bold bright magenta
constexpr std::string_view kHeadingColour = "\x1b[1;96m";  // bold bright cyan
constexpr std::string_view kReset = "\x1b[0m";

// Drops every U+FFFD, then turns "\r\n" and every other '\r' into '\n'.
// Bytes that are not valid UTF-8 are kept: dropping a U+FFFD (or a tag,
// later) can join the bytes around it into a valid character.
std::string removeReplacementsAndCarriageReturns(std::string_view text) {
  std::string s(text);
  replaceLiteral(s, kReplacementChar, "");
  if (s.find('\r') == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') {
      out.push_back(s[i]);
      continue;
    }
    out.push_back('\n');
    if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
  }
  return out;
}

// Replaces tags: line breaks, bold spans (coloured form only), then removes
// every other tag.
void replaceTags(std::string& s, bool colour) {
  if (s.find('<') == std::string::npos) return;
  replaceMatches(s, lineBreakTagRe(), "\n");
  if (colour) {
    replaceMatches(s, boldOpenTagRe(), kBoldOpenMarker);
    replaceMatches(s, boldCloseTagRe(), kBoldCloseMarker);
  }
  replaceMatches(s, anyTagRe(), "");
}

void decodeReferences(std::string& s) {
  if (s.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  appendHtmlDecoded(s, out);
  s.swap(out);
}

// Collapses runs of spaces and tabs, trims every line and the whole text.
std::string tidyBlanks(std::string s) {
  replaceMatches(s, spaceRunRe(), " ");  // a run never spans a line break
  s = trimEachLine(s);
  return std::string(utf8::TrimSpace(s));
}

void applyColours(std::string& s) {
  replaceLiteral(s, kBoldOpenMarker, kBoldColour);
  replaceLiteral(s, kBoldCloseMarker, kReset);
  std::string rewrite;
  rewrite.append(kHeadingColour).append("\\1").append(kReset).append("\\2");
  replaceMatches(s, subEntryHeadRe(), rewrite);
}

bool contains(std::u32string_view set, char32_t cp) { return set.find(cp) != std::u32string_view::npos; }

}  // namespace

std::string formatDefinitionForOutput(std::string_view text, bool colour) {
  if (utf8::TrimSpace(text).empty()) return {};
  std::string s = removeReplacementsAndCarriageReturns(text);
  replaceTags(s, colour);
  decodeReferences(s);
  if (s.find("]]") != std::string::npos) replaceMatches(s, cdataEndRe(), "");
  s = applyReadableLayout(s);
  s = wrapDefinitionText(s, kWrapWidth);
  s = addSubEntrySpacing(tidyBlanks(std::move(s)));
  if (colour) applyColours(s);
  return s;
}

std::string applyReadableLayout(std::string_view text) {
  // Every step below replaces what it removes by a line feed, so no bytes
  // become neighbours: turning invalid bytes into U+FFFD here gives what
  // reading them as U+FFFD at each step gives, and the patterns can match
  // code points of valid UTF-8.
  std::string s = toValidUtf8(text);
  if (s.find(kSmallSquare) != std::string::npos) {
    replaceMatches(s, squareSubEntryRe(), "\n\\1\\2");
    replaceLiteral(s, kSmallSquare, "\n");
  }
  if (s.find('[') != std::string::npos) replaceMatches(s, sentenceSubEntryRe(), "\\1\n\\2");
  return trimEachLine(addLineBreakBeforeMarkers(s, kItemMarkers));
}

std::string addLineBreakBeforeMarkers(std::string_view text, std::string_view markers) {
  std::u32string marker_set;
  for (std::size_t i = 0; i < markers.size();) {
    const utf8::Decoded d = utf8::DecodeAt(markers, i);
    marker_set.push_back(d.cp);
    i += d.size;
  }
  std::string out;
  out.reserve(text.size() + 32);
  char32_t previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    if (contains(marker_set, d.cp) && !out.empty() && previous != '\n') out.push_back('\n');
    if (d.size == 1) {
      utf8::Append(out, d.cp);  // ASCII, or U+FFFD for an invalid byte
    } else {
      out.append(text, i, d.size);
    }
    previous = d.cp;
    i += d.size;
  }
  return out;
}

std::string addSubEntrySpacing(std::string_view text) {
  std::string s(text);
  replaceMatches(s, subEntryLineRe(), "\n\n\\1");
  if (!s.empty() && s.front() == '\n') s.erase(0, 1);
  return s;
}

}  // namespace quillix::render
