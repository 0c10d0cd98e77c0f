// Definition texts in the markup the layout engine reads: <br> breaks a
// line, <b> is bold (drawn in colour), an item marker such as "▷" starts a
// line of its own, character references are decoded, and every other tag is
// dropped. Each function appends its conversion of `text` to `out`.
#pragma once

#include <string>
#include <string_view>

namespace quillix::import {

// Plain text: <, > and & escaped, line breaks (LF, CR LF, CR) as <br>.
void AppendPlain(std::string& out, std::string_view text);

// Plain text wrapped to a width, as dictd keeps much of it: a line that
// was wrapped (the next word would not have fitted on it, the longest line
// giving the width) is joined to the more indented lines that continue it,
// so that the layout wraps the text to its own width. A blank line, a line
// indented no deeper than its paragraph's first one, or a line that opens an
// item ("1.", "(a)", "n 1:", "Note:") starts a new line.
void AppendWrappedPlain(std::string& out, std::string_view text);

// HTML, kept, with what the layout would misread put right: a line break
// with attributes as <br>, <strong> and <em> as <b> and <i>, block elements
// (paragraphs, list items, table rows, headings) as line breaks, other tags
// whose names begin with b (big, body, ...) dropped, which the layout would
// take for bold, and the content of script and style elements left out.
void AppendHtml(std::string& out, std::string_view html);

// XDXF (StarDict's "x"): the key <k> and <b> bold, <i> and abbreviations
// <abr> italic, transcriptions <tr> in square brackets, each example <ex>
// after an item marker "▷ ", <blockquote> and <def> on new lines, resource
// references <rref> left out, line breaks as <br>, other tags dropped.
void AppendXdxf(std::string& out, std::string_view xdxf);

// Pango markup (StarDict's "g"): <b> and <i> kept, a <span> of bold weight
// or italic style as <b> or <i>, line breaks as <br>, other tags dropped.
void AppendPango(std::string& out, std::string_view pango);

}  // namespace quillix::import
