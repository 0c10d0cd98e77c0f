// The commonest slips of a Korean typist inside a word, which dictionary
// forms cannot see through: a shifted key typed without shift or the other
// way round (엇 for 었, 가 for 까, ㅐ for ㅒ) and ㅐ and ㅔ taken for each
// other. A term with such a slip in its ending (먹엇다) has no dictionary
// form, though the term without it (먹었다) has one (먹다).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::lookup {

// Longer terms are not tried: each spelling costs an analysis.
inline constexpr std::size_t kMaxSlipTermBytes = 64;
// Spellings tried at most.
inline constexpr std::size_t kMaxSlips = 12;

// The spellings of a Hangul term one such slip away, the last syllables
// first (endings are where forms fail); none for a longer term or one
// without Hangul syllables.
std::vector<std::string> KeyboardSlips(std::string_view term);

}  // namespace quillix::lookup
