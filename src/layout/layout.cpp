#include "layout/layout.h"

#include "base/controls.h"
#include "base/utf8.h"
#include "layout/headings.h"
#include "layout/html_entities.h"
#include "layout/items.h"
#include "layout/match.h"
#include "layout/steps.h"
#include "layout/sub_entries.h"
#include "layout/tags.h"
#include "layout/text.h"
#include "layout/wrap.h"

namespace quillix::layout {
namespace {

constexpr int kWrapWidth = 92;
constexpr std::size_t npos = std::string::npos;

constexpr std::string_view kReplacementChar = "\uFFFD";

// Every step below first checks cheaply whether it can change anything, as
// most definitions need only a few of them; the heading steps ask
// MayHoldHeading afresh each time, as replacing ▫ can bring a digit and a
// '[' together. Every step rewrites `s` in place or through `spare` (see
// text.h).

// Drops every U+FFFD, then turns "\r\n" and every other '\r' into '\n'.
// Bytes that are not valid UTF-8 are kept: dropping a U+FFFD (or a tag,
// later) can join the bytes around it into a valid character.
void RemoveReplacementsAndCarriageReturns(std::string& s) {
  if (s.find(kReplacementChar) != npos) ReplaceLiteral(s, kReplacementChar, "");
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

void DecodeReferences(std::string& s, bool replace_controls, std::string& spare) {
  if (s.find('&') == npos) return;
  spare.clear();
  spare.reserve(s.size());
  AppendHtmlDecoded(s, spare, replace_controls);
  s.swap(spare);
}

// Puts sub-entries on lines of their own; the item markers are left to the
// caller. With `replace_controls`, C1 controls that removing tags or CDATA
// ends has made out of the bytes around them become U+FFFD too.
void SubEntryLines(std::string& s, bool replace_controls, std::string& spare) {
  // Every step below replaces what it removes by a line feed, so no bytes
  // become neighbours: turning invalid bytes into U+FFFD first gives what
  // reading them as U+FFFD at each step gives, and the item-marker step
  // would write them as U+FFFD anyway.
  utf8::MakeValid(s, spare);
  if (replace_controls) controls::ReplaceNonSpaceControls(s, controls::ControlSet::kC1, spare);
  BreakAtSquares(s, spare);  // may bring a digit and a '[' together
  if (MayHoldHeading(s)) ReplacePattern(s, Pattern::kSentenceSubEntry, "\\1\n\\2", spare);
}

void SubEntrySpacing(std::string& s, std::string& spare) {
  if (s.find('\n') != npos && MayHoldHeading(s)) ReplacePattern(s, Pattern::kSubEntryLine, "\n\n\\1", spare);
  if (!s.empty() && s.front() == '\n') s.erase(0, 1);
}

// The two buffers of one thread's formatting, kept from call to call (the
// last pass writes the result apart); buffers grown past kKeptCapacity are
// given back.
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

std::string FormatDefinition(std::string_view text, const FormatOptions& options) {
  if (TrimView(text).empty()) return {};
  thread_local Buffers buffers;
  std::string& s = buffers.text;
  std::string& spare = buffers.spare;
  s.assign(text);
  RemoveReplacementsAndCarriageReturns(s);
  // Before the bold markers go in, so that the text cannot forge them.
  if (options.replace_controls) controls::ReplaceNonSpaceControls(s, controls::ControlSet::kAll, spare);
  ReplaceTags(s, options.colour, spare);
  DecodeReferences(s, options.replace_controls, spare);
  if (s.find("]]") != npos) ReplacePattern(s, Pattern::kCdataEnd, "", spare);
  SubEntryLines(s, options.replace_controls, spare);
  // Wrapping also puts the item markers on new lines, reduces runs of
  // blanks and leaves every line trimmed and the text without blank ends.
  WrapText(s, kWrapWidth, true, true, spare);
  // The last pass writes the result itself.
  std::string result;
  FinishHeadings(spare, options.colour, options.colour && options.colour_sequences, result);
  buffers.trim();
  return result;
}

std::string ApplyReadableLayout(std::string_view text) {
  std::string s(text);
  std::string spare;
  SubEntryLines(s, false, spare);
  BreakBeforeMarkers(s, kItemMarkers, spare);
  TrimEachLine(s);
  return s;
}

std::string AddLineBreakBeforeMarkers(std::string_view text, std::string_view markers) {
  std::string s(text);
  s.reserve(text.size() + 32);
  // Reading an invalid byte as U+FFFD and writing it out as U+FFFD is the
  // same as replacing it first: U+FFFD is not a line feed.
  std::string spare;
  utf8::MakeValid(s, spare);
  BreakBeforeMarkers(s, markers, spare);
  return s;
}

std::string AddSubEntrySpacing(std::string_view text) {
  std::string s(text);
  std::string spare;
  SubEntrySpacing(s, spare);
  return s;
}

}  // namespace quillix::layout
