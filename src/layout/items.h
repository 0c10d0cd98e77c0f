// The item markers ▷ ▶ ♣ ᆞ of dictionary text, each of which starts a new
// line.
#pragma once

#include <string_view>

namespace quillix::layout {

inline constexpr std::string_view kItemMarkers = "\u25B7\u25B6\u2663\u119E";

// True when an item marker starts at s[i]. In valid UTF-8 an encoded
// character occurs only where a character starts, so comparing bytes is
// enough: ▷ E2 96 B7, ▶ E2 96 B6, ♣ E2 99 A3, ᆞ E1 86 9E.
inline bool ItemMarkerAt(std::string_view s, std::size_t i) {
  if (i + 2 >= s.size()) return false;
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  if (b0 == 0xE2) return (b1 == 0x96 && (b2 == 0xB7 || b2 == 0xB6)) || (b1 == 0x99 && b2 == 0xA3);
  return b0 == 0xE1 && b1 == 0x86 && b2 == 0x9E;
}

}  // namespace quillix::layout
