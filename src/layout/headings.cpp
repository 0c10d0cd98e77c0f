#include "layout/headings.h"

#include "layout/colours.h"
#include "layout/match.h"
#include "layout/text.h"

namespace quillix::layout {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// What the coloured form writes for bold spans and headings.
struct Palette {
  std::string_view bold;
  std::string_view heading;
  std::string_view reset;
};
constexpr Palette kColours{kBoldColour, kHeadingColour, kReset};
constexpr Palette kNoColours{};

// Appends `text`, in the coloured form with its bold markers replaced by
// the palette's sequences: left to right, at each NUL that is not part of a
// marker already replaced.
void AppendSegment(std::string_view text, bool colour, const Palette& p, std::string& out) {
  std::size_t nul = colour ? text.find('\0') : npos;
  std::size_t copied = 0;
  for (; nul != npos; nul = text.find('\0', nul)) {
    const std::string_view rest = text.substr(nul);
    if (rest.starts_with(kBoldOpenMarker)) {
      out.append(text.substr(copied, nul - copied)).append(p.bold);
      copied = nul += kBoldOpenMarker.size();
    } else if (rest.starts_with(kBoldCloseMarker)) {
      out.append(text.substr(copied, nul - copied)).append(p.reset);
      copied = nul += kBoldCloseMarker.size();
    } else {
      ++nul;
    }
  }
  out.append(text.substr(copied));
}

}  // namespace

// The three steps, one after the other, are: kSubEntryLine, "\n(heading)"
// -> "\n\n$1", then removing a leading '\n'; the bold markers; kSubEntryHead,
// "^(word and number)(rest of the heading)" with the first part coloured.
// Done in one pass over the line starts of the wrapped text:
//
// - Wrapped text begins with no line feed, and kSubEntryLine puts a line
//   feed only after one, so there is none to remove.
// - Both patterns match a heading that starts a line; kSubEntryLine only
//   after the first line, and each pattern goes on after its own last
//   match, so each keeps its own resume position.
// - What the first two steps change does not change where kSubEntryHead
//   finds headings: the added line feed doubles one that a heading may hold
//   only in a run of \s or of [^\]], and adds an empty line; a marker and its
//   colour sequence both begin with a byte (NUL, ESC) that is no letter,
//   digit, \s or bracket, hold no ']' or line feed, and so can stand only in
//   the [^\]]+ part. No marker crosses a line start or a heading's word and
//   number, so the markers can be replaced piece by piece.
void FinishHeadings(std::string_view text, bool colour, bool sequences, std::string& out) {
  const Palette& p = sequences ? kColours : kNoColours;
  out.clear();
  out.reserve(text.size() + text.size() / 8 + 32);
  if (!MayHoldHeading(text)) {
    AppendSegment(text, colour, p, out);
    return;
  }
  HeadingFinder headings(text);
  ByteFinder line_feeds(text, "\n");
  std::size_t copied = 0;
  std::size_t spacing_from = 1;  // line starts where kSubEntryLine may match
  std::size_t colour_from = colour ? 0 : npos;
  for (std::size_t line = 0; line < text.size();) {
    const bool spacing = line >= spacing_from;
    const bool colouring = line >= colour_from;
    if (spacing || colouring) {
      if (const Heading h = headings.At(line); h.end != npos) {
        AppendSegment(text.substr(copied, line - copied), colour, p, out);
        copied = line;
        if (spacing) {
          out.push_back('\n');
          spacing_from = h.end + 1;  // the next match's line feed is at h.end or later
        }
        if (colouring) {
          out.append(p.heading).append(text.substr(line, h.number_end - line)).append(p.reset);
          copied = h.number_end;
          colour_from = h.end;
        }
      }
    }
    const std::size_t nl = line_feeds.Next(line);
    line = nl == npos ? npos : nl + 1;
  }
  AppendSegment(text.substr(copied), colour, p, out);
}

}  // namespace quillix::layout
