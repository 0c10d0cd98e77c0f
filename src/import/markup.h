// Definition texts in the markup the layout engine reads: <br> breaks a
// line, <b> is bold (drawn in colour), an item marker such as "▷" starts a
// line of its own, character references are decoded, and every other tag is
// dropped. Each function appends its conversion of `text` to `out`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillix::import {

// Plain text: <, > and & escaped, line breaks (LF, CR LF, CR) as <br>.
void AppendPlain(std::string& out, std::string_view text);

// The width a plain-text source was wrapped to, guessed from the lengths of
// the lines of some of its definitions: a wrapped source has no lines longer
// than some width and many just below it, an unwrapped one lines of every
// length. Kept per source, as sources wrap to widths of their own.
// Entries enough for a guess: the first so many of a source.
inline constexpr std::uint64_t kWrapWidthSample = 2000;

class WrapWidth {
 public:
  // Counts the lines of one definition.
  void Add(std::string_view text);
  // The width, or 0 when the lines show none.
  std::size_t Guess() const;

 private:
  static constexpr std::size_t kLongest = 200;        // widths beyond are not wrapping
  std::array<std::uint32_t, kLongest + 2> counts_{};  // the last: longer lines
  std::uint64_t lines_ = 0;
};

// Plain text wrapped to a width, as dictd keeps much of it: a line that
// was wrapped (the next word would not have fitted on it) is joined to the
// line that continues it, so that the layout wraps the text to its own
// width. A blank line, a line indented less than its paragraph's first one,
// a line that opens an item ("1.", "(a)", "n 1:", "Note:") or a line that is
// a bracketed note ("[1913 Webster]") starts a new line. `width` is the
// source's (WrapWidth); with 0 the longest line of the text stands for it
// and only lines indented deeper than their paragraph's first one continue
// it, so that a text of short lines keeps them.
void AppendWrappedPlain(std::string& out, std::string_view text, std::size_t width = 0);

// HTML, kept, with what the layout would misread put right: a line break
// with attributes as <br>, <strong> and <em> as <b> and <i>, block elements
// (paragraphs, list items, table rows, headings) as line breaks, other tags
// whose names begin with b (big, body, ...) dropped, which the layout would
// take for bold, and the content of script and style elements left out.
void AppendHtml(std::string& out, std::string_view html);

// XDXF (StarDict's "x"): the key <k> bold on a line of its own, <b> bold, <i> and abbreviations
// <abr> italic, transcriptions <tr> in square brackets, each example <ex>
// after an item marker "▷ ", <blockquote> and <def> on new lines, resource
// references <rref> left out, line breaks as <br>, other tags dropped; the
// parts that display apart (a transcription, an abbreviation, a
// translation) stay apart where the source writes them side by side.
void AppendXdxf(std::string& out, std::string_view xdxf);

// Pango markup (StarDict's "g"): <b> and <i> kept, a <span> of bold weight
// or italic style as <b> or <i>, line breaks as <br>, other tags dropped.
void AppendPango(std::string& out, std::string_view pango);

}  // namespace quillix::import
