// The units that near-miss distances count: code points, except that a
// precomposed Hangul syllable counts as its jamo (lead, vowel and optional
// tail: the conjoining jamo of its canonical decomposition), so that a wrong
// vowel in 사잔 is one edit from 사전, and a lead ㄱ is not a tail ㄱ.
//
// Each unit also has a rank among the units that can stand at its place,
// such that comparing two strings' unit sequences by rank orders them as
// their UTF-8 bytes do: a lead ranks as the first syllable with that lead,
// the vowels rank among themselves, and every tail ranks above every other
// unit (a syllable without a tail comes before the same one with any tail).
// A walk over byte-sorted keys can therefore reason in units and seek in
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::lookup::edit {

enum class UnitKind : std::uint8_t { kCodePoint, kLead, kVowel, kTail };

struct Unit {
  char32_t id;         // compared by distances: a code point or a conjoining jamo
  std::uint32_t rank;  // unique per unit value; see above
  UnitKind kind;
  std::uint32_t begin, end;  // the bytes of the code point the unit is part of
};

// Appends the units of `s`; a byte that is not valid UTF-8 is one unit,
// U+FFFD.
void AppendUnits(std::string_view s, std::vector<Unit>& out);
// Appends the units of the code point at byte `at` of `s` (at < s.size())
// and returns where the next one begins.
std::size_t AppendUnitsAt(std::string_view s, std::size_t at, std::vector<Unit>& out);

// The ranks a unit with the given id has where it follows a unit of kind
// `previous` (none: at the start). Vowels follow a lead, and nothing else
// does; tails, code points and leads follow a vowel; code points and leads
// stand anywhere else. A conjoining lead or tail can also stand as the
// code point it is: `rank` is that place, `jamo_rank` the place as a lead
// or tail of a syllable (or as the vowel after a lead, where `rank` is none).
struct Placed {
  std::optional<std::uint32_t> rank, jamo_rank;
};
Placed Place(char32_t id, std::optional<UnitKind> previous);

// With `units` those of `key`:
// the smallest string whose units begin with units[0, at) and then a unit
// of rank `rank` (placed after units[at - 1]);
std::string LowestWith(std::string_view key, const std::vector<Unit>& units, std::size_t at,
                       std::uint32_t rank);
// the string whose units are units[0, at) and then those of `rest`, a text
// without Hangul (nothing when units[at - 1] is a lead, which a vowel must
// follow);
std::optional<std::string> WithText(std::string_view key, const std::vector<Unit>& units, std::size_t at,
                                    std::string_view rest);
// the smallest string above every string whose units begin with
// units[0, at], or nothing when there is none.
std::optional<std::string> AboveAllWith(std::string_view key, const std::vector<Unit>& units, std::size_t at);

}  // namespace quillix::lookup::edit
