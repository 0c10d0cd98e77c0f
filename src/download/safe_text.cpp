/*
 * Walks the text one decoded character at a time, copying the original bytes or writing U+FFFD in
 * their place.
 */
#include "download/safe_text.h"

#include "base/utf8.h"

namespace quillix::download {

std::string TerminalSafe(std::string_view s, bool keep_line_breaks) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    const char32_t cp = d.cp;
    const bool line_break = cp == U'\n' || cp == U'\t';
    // The upper range matters because some terminals treat U+009B like ESC [.
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    if ((control && !(line_break && keep_line_breaks)) || cp == utf8::kReplacement) {
      utf8::Append(out, utf8::kReplacement);
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

}  // namespace quillix::download
