// Korean words written in Latin letters, read back as Hangul: the Revised
// Romanization (sajeon -> 사전) and the spellings people use beside it:
// McCune-Reischauer without its marks (k, t, p, ch for ㄱ, ㄷ, ㅂ, ㅈ; o and u
// for ㅓ and ㅡ), eo written u, ae and e for each other, doubled consonants
// (hakkyo -> 학교), and hyphens or apostrophes between syllables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::lookup {

// Longer terms are no romanized word: they get no readings.
inline constexpr std::size_t kMaxRomanizedBytes = 64;

// The Hangul readings of `term` (letters, hyphens, apostrophes and blanks;
// case is ignored), the ones that explain it best first: fewest departures
// from the Revised Romanization, then fewest syllables. At most `max`;
// none when the term holds anything else or is longer than the bound. The
// work grows linearly with the term.
std::vector<std::string> HangulReadings(std::string_view term, std::size_t max);

}  // namespace quillix::lookup
