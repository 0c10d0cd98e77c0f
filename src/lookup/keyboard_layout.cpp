#include "lookup/keyboard_layout.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "lookup/hangul.h"

namespace quillix::lookup {

namespace {

// The Hangul letter of each key a..z, and of the shifted keys that have one
// of their own.
constexpr std::array<char32_t, 26> kKeyLetters = {
    0x3141 /*a ㅁ*/, 0x3160 /*b ㅠ*/, 0x314A /*c ㅊ*/, 0x3147 /*d ㅇ*/, 0x3137 /*e ㄷ*/, 0x3139 /*f ㄹ*/,
    0x314E /*g ㅎ*/, 0x3157 /*h ㅗ*/, 0x3151 /*i ㅑ*/, 0x3153 /*j ㅓ*/, 0x314F /*k ㅏ*/, 0x3163 /*l ㅣ*/,
    0x3161 /*m ㅡ*/, 0x315C /*n ㅜ*/, 0x3150 /*o ㅐ*/, 0x3154 /*p ㅔ*/, 0x3142 /*q ㅂ*/, 0x3131 /*r ㄱ*/,
    0x3134 /*s ㄴ*/, 0x3145 /*t ㅅ*/, 0x3155 /*u ㅕ*/, 0x314D /*v ㅍ*/, 0x3148 /*w ㅈ*/, 0x314C /*x ㅌ*/,
    0x315B /*y ㅛ*/, 0x314B /*z ㅋ*/};
struct Shifted {
  char key;
  char32_t letter;
};
constexpr std::array<Shifted, 7> kShifted = {{{'q', 0x3143 /*ㅃ*/},
                                              {'w', 0x3149 /*ㅉ*/},
                                              {'e', 0x3138 /*ㄸ*/},
                                              {'r', 0x3132 /*ㄲ*/},
                                              {'t', 0x3146 /*ㅆ*/},
                                              {'o', 0x3152 /*ㅒ*/},
                                              {'p', 0x3156 /*ㅖ*/}}};

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHangul(char32_t c) { return hangul::IsSyllable(c) || (c >= 0x3131 && c <= 0x3163); }

std::optional<char> KeyOf(char32_t letter) {
  for (std::size_t k = 0; k < kKeyLetters.size(); ++k)
    if (kKeyLetters[k] == letter) return static_cast<char>('a' + k);
  for (const Shifted& s : kShifted)
    if (s.letter == letter) return s.key;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LatinLayoutToHangul(std::string_view term) {
  if (term.size() > kMaxLayoutTermBytes || utf8::ValidPrefix(term, 0) != term.size()) return std::nullopt;
  std::u32string keys;
  bool letters = false;
  for (std::size_t i = 0; i < term.size();) {
    const utf8::Decoded d = utf8::DecodeAt(term, i);
    i += d.size;
    if (IsHangul(d.cp)) return std::nullopt;
    if (!IsAsciiLetter(d.cp)) {
      keys += d.cp;
      continue;
    }
    letters = true;
    const char small = static_cast<char>(d.cp | 0x20);
    const auto shifted =
        std::find_if(kShifted.begin(), kShifted.end(), [&](const Shifted& s) { return s.key == small; });
    keys += d.cp < 'a' && shifted != kShifted.end() ? shifted->letter
                                                    : kKeyLetters[static_cast<std::size_t>(small - 'a')];
  }
  if (!letters) return std::nullopt;
  return hangul::Compose(keys);
}

std::optional<std::string> HangulLayoutToLatin(std::string_view term) {
  if (term.size() > kMaxLayoutTermBytes) return std::nullopt;
  const std::optional<std::u32string> keys = hangul::Keys(term);
  if (!keys) return std::nullopt;
  std::string out;
  bool letters = false;
  for (const char32_t c : *keys) {
    if (IsAsciiLetter(c)) return std::nullopt;
    if (const std::optional<char> key = KeyOf(c)) {
      out += *key;
      letters = true;
    } else {
      utf8::Append(out, c);
    }
  }
  if (!letters) return std::nullopt;
  return out;
}

}  // namespace quillix::lookup
