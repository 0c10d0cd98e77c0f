// Hangul as a two-set keyboard types it: syllables made of a lead
// consonant, a vowel and an optional tail, and the lone letters (Hangul
// compatibility jamo, U+3131..U+3163) an input method shows before a
// syllable is complete. Compound vowels and tails are typed as two keys
// (ㅘ = ㅗ + ㅏ, ㄺ = ㄹ + ㄱ); the doubled consonants ㄲ ㄸ ㅃ ㅆ ㅉ are one
// key (shifted).
//
// Syllable indexes follow Unicode: U+AC00 + (lead * 21 + vowel) * 28 + tail,
// so the syllables of one lead, or of one lead and vowel, are one contiguous
// range of code points.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillix::lookup::hangul {

inline constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
inline constexpr int kLeads = 19, kVowels = 21, kTails = 28;

struct Syllable {
  int lead, vowel, tail;  // tail 0: none
};

inline bool IsSyllable(char32_t cp) { return cp >= kFirstSyllable && cp <= kLastSyllable; }
inline Syllable Split(char32_t syllable) {
  const int i = static_cast<int>(syllable - kFirstSyllable);
  return {i / (kVowels * kTails), i / kTails % kVowels, i % kTails};
}
inline char32_t Join(int lead, int vowel, int tail) {
  return kFirstSyllable + static_cast<char32_t>((lead * kVowels + vowel) * kTails + tail);
}

// The indexes of a lone letter (compatibility jamo) as a lead, a vowel or a
// tail; nothing when it cannot stand there (ㄳ is no lead, ㄸ no tail).
std::optional<int> LeadOf(char32_t letter);
std::optional<int> VowelOf(char32_t letter);
std::optional<int> TailOf(char32_t letter);
// The lone letter of a lead or a tail index (tail > 0).
char32_t LeadLetter(int lead);
char32_t TailLetter(int tail);
inline char32_t VowelLetter(int vowel) { return 0x314F + static_cast<char32_t>(vowel); }

// The compound of two vowels or two tails typed one after the other
// (ㅗ + ㅏ -> ㅘ, ㄹ + ㄱ -> ㄺ), if they make one.
std::optional<int> CompoundVowel(int first, int second);
std::optional<int> CompoundTail(int first, int second);
// The two tails of a compound tail, or nothing for a simple one.
std::optional<std::pair<int, int>> SplitTail(int tail);

// What an input method makes of `keys` typed one after the other: lone
// letters (one per key; compound letters count as their two keys) are
// composed into syllables as a two-set input method composes them, a tail
// moving to the next syllable when a vowel follows; any other character
// ends the syllable and stays. Invalid UTF-8 stays as it is.
std::string Compose(std::u32string_view keys);

// The keys that type `text`: each syllable and compound letter as the lone
// letters of its keys (사전 -> ㅅㅏㅈㅓㄴ, 와 -> ㅇㅗㅏ); other characters
// stay. Nothing when `text` is not valid UTF-8.
std::optional<std::u32string> Keys(std::string_view text);

}  // namespace quillix::lookup::hangul
