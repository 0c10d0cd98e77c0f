// Small text operations shared by the definition layout steps.
#pragma once

#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace quillix::render {

// Replaces every match of `re`, left to right, by `rewrite`, in which \1 and
// \2 stand for the capture groups.
void replaceMatches(std::string& text, const re2::RE2& re, std::string_view rewrite);

// Replaces every occurrence of `from` (not empty), left to right, by `to`.
void replaceLiteral(std::string& text, std::string_view from, std::string_view to);

// Splits at '\n', removes Unicode white space from both ends of each line and
// joins the lines with '\n' again; empty lines stay.
std::string trimEachLine(std::string_view text);

// The text with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

// Calls `f` with each piece of `text` between line feeds (one piece for text
// without a line feed, including the empty text).
template <class F>
void forEachLine(std::string_view text, F&& f) {
  for (;;) {
    const std::size_t nl = text.find('\n');
    f(text.substr(0, nl));
    if (nl == std::string_view::npos) return;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace quillix::render
