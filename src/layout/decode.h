// Inline UTF-8 decoding for the layout's hot loops: ASCII and the valid
// three-byte forms (Hangul among them) are decoded in place, everything else
// by utf8::DecodeAt, with the same results.
#pragma once

#include <string_view>

#include "base/utf8.h"

namespace quillix::layout {

inline utf8::Decoded DecodeFast(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  if (b0 >= 0xE1 && b0 <= 0xEF && i + 2 < s.size()) {
    const auto b1 = static_cast<unsigned char>(s[i + 1]);
    const auto b2 = static_cast<unsigned char>(s[i + 2]);
    // E0 (overlong forms) is left out; ED A0..ED BF would be surrogates.
    if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && (b0 != 0xED || b1 < 0xA0))
      return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)), 3};
  }
  return utf8::DecodeAt(s, i);
}

// utf8::IsSpace, with the common answers given inline.
inline bool IsSpaceFast(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  if (cp > 0x3000) return false;  // U+3000 is the last white space
  return utf8::IsSpace(cp);
}

// Code points of `s`, each invalid byte counting one.
inline std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += DecodeFast(s, i).size) ++n;
  return n;
}

}  // namespace quillix::layout
