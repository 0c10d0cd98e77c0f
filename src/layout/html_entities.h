// Decoding of HTML character references as HTML5 does it in text content.
#pragma once

#include <string>
#include <string_view>

namespace quillix::layout {

// Appends `text` to `out` with every character reference decoded: named
// references (the longest name that matches; legacy names also without their
// ';'), decimal and hexadecimal references (';' optional; NUL, surrogates and
// values above U+10FFFF become U+FFFD; 0x80-0x9F follow the windows-1252
// table). A '&' that starts no reference stays as it is. Bytes that are not
// valid UTF-8 are copied unchanged. With `replace_controls`, a numeric
// reference to a control character that is not white space (after the
// windows-1252 mapping) gives U+FFFD, so that "&#27;" cannot bring ESC back.
void AppendHtmlDecoded(std::string_view text, std::string& out, bool replace_controls = false);

// The text a named reference stands for; `name` is what follows '&', with
// its ';' when it has one. Empty when the name is not a reference.
std::string_view NamedReference(std::string_view name);

}  // namespace quillix::layout
