// What an exact term that finds nothing may have been typed for: the same
// keys in the other layout of the Korean keyboard (in the direction of the
// group's source language), or, for a Korean source, a romanized word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillix::lookup {

struct TypedTerm {
  std::string term;
  std::string_view how;  // for the note: "typed in the Latin layout"
  // The term goes through the whole exact lookup, dictionary forms
  // included; else it is one of several readings, looked up as it is.
  bool whole_lookup;
};

// Hangul readings of a romanized term tried at most.
inline constexpr std::size_t kMaxRomanizedReadings = 8;

// The terms to try for `trimmed` in `group`, in order: the other layout,
// then the romanized readings, best first.
std::vector<TypedTerm> TypedTerms(std::string_view group, std::string_view trimmed);

}  // namespace quillix::lookup
