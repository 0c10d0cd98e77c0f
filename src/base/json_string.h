// JSON string literals, escaped the way every front end writes them.
#pragma once

#include <string>
#include <string_view>

namespace quillix {

// Appends s as a JSON string literal (with quotes): quote, backslash and
// control characters escaped, U+2028 and U+2029 as \u escapes, each byte of
// an invalid UTF-8 sequence as \ufffd; with escape_html also < > &.
void AppendJsonString(std::string& out, std::string_view s, bool escape_html);

}  // namespace quillix
