// The two layouts of the Korean two-set keyboard: the Latin letters and the
// Hangul letters on the same keys. A term typed with the wrong layout on
// reads back in the other one (tkwjs -> 사전, ㅇㅑㅊ샤ㅐㅜㅁ교 -> dictionary).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillix::lookup {

// Longer terms are not converted: no one mistypes a paragraph.
inline constexpr std::size_t kMaxLayoutTermBytes = 256;

// The Hangul that the keys of `term`'s ASCII letters type in the Korean
// layout (shifted keys as typed: T -> ㅆ, a capital without a shifted letter
// as its small one), composed as an input method composes them; other
// characters stay. Nothing when the term has no ASCII letter, has a Hangul
// letter, is longer than the bound or is not valid UTF-8.
std::optional<std::string> LatinLayoutToHangul(std::string_view term);

// The Latin letters (small) on the keys that type `term`'s Hangul in the
// Korean layout; other characters stay. Nothing when the term has no Hangul
// or has an ASCII letter, is longer than the bound or is not valid UTF-8.
std::optional<std::string> HangulLayoutToLatin(std::string_view term);

}  // namespace quillix::lookup
