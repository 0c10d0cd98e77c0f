/*
 * Spells a term again with one letter of one Hangul syllable swapped for its partner in small
 * index tables. Each syllable is split into lead, vowel and tail, one part is replaced, and the
 * result is joined between the untouched bytes around it. Working from the end means the cap drops
 * slips near the start first.
 */
#include "lookup/keyboard_slips.h"

#include <array>
#include <optional>

#include "base/utf8.h"
#include "lookup/hangul.h"

namespace quillix::lookup {

namespace {

struct Swap {
  int a, b;
};
// Leads: ㄱ ㄲ, ㄷ ㄸ, ㅂ ㅃ, ㅅ ㅆ, ㅈ ㅉ (one key, with or without shift).
constexpr std::array<Swap, 5> kLeadSwaps = {{{0, 1}, {3, 4}, {7, 8}, {9, 10}, {12, 13}}};
// Vowels: ㅐ ㅒ, ㅔ ㅖ (shift), ㅐ ㅔ (alike in speech).
constexpr std::array<Swap, 3> kVowelSwaps = {{{1, 3}, {5, 7}, {1, 5}}};
// Tails: ㄱ ㄲ, ㅅ ㅆ.
constexpr std::array<Swap, 2> kTailSwaps = {{{1, 2}, {19, 20}}};

template <std::size_t N>
void Others(const std::array<Swap, N>& swaps, int of, std::vector<int>& out) {
  // Pairs work in both directions, and a letter in two pairs gives two results: vowel 1 gives 3
  // and 5.
  for (const Swap& s : swaps) {
    if (s.a == of) out.push_back(s.b);
    if (s.b == of) out.push_back(s.a);
  }
}

}  // namespace

std::vector<std::string> KeyboardSlips(std::string_view term) {
  std::vector<std::string> out;
  if (term.size() > kMaxSlipTermBytes || utf8::ValidPrefix(term, 0) != term.size()) return out;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < term.size(); i += utf8::DecodeAt(term, i).size) starts.push_back(i);
  for (std::size_t k = starts.size(); k-- > 0 && out.size() < kMaxSlips;) {
    const utf8::Decoded d = utf8::DecodeAt(term, starts[k]);
    if (!hangul::IsSyllable(d.cp)) continue;
    const hangul::Syllable s = hangul::Split(d.cp);
    std::vector<char32_t> spellings;
    std::vector<int> other;
    // For 먹엇다 the last syllable gives 먹엇따, then tail 19 of 엇 becomes 20 and gives 먹었다.
    Others(kTailSwaps, s.tail, other);
    for (const int t : other) spellings.push_back(hangul::Join(s.lead, s.vowel, t));
    other.clear();
    Others(kVowelSwaps, s.vowel, other);
    for (const int v : other) spellings.push_back(hangul::Join(s.lead, v, s.tail));
    other.clear();
    Others(kLeadSwaps, s.lead, other);
    for (const int l : other) spellings.push_back(hangul::Join(l, s.vowel, s.tail));
    for (const char32_t cp : spellings) {
      // One syllable can yield four spellings, so the outer check alone could overshoot the cap.
      if (out.size() == kMaxSlips) break;
      std::string spelled(term.substr(0, starts[k]));
      utf8::Append(spelled, cp);
      spelled.append(term.substr(starts[k] + d.size));
      out.push_back(std::move(spelled));
    }
  }
  return out;
}

}  // namespace quillix::lookup
