// What follows a Korean noun inside one eojeol, from Korean grammar alone:
// particles, stacked or not (시스템에서와: 에서 + 와), the copula (-이다,
// -인지, -입니다, contracted after a vowel: 거다, 겁니다), and the
// derivational suffixes that make nouns of nouns (키보드용, 단계별, 일반적,
// 개발자들). Each particle and copula form is checked against the sound it
// follows (을 after a consonant, 를 after a vowel, 로 after a vowel or ㄹ),
// so that a guessed split must fit the term's own spelling. No dictionary is
// asked: callers check the noun against one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::forms::korean {

// The parts of a precomposed Hangul syllable (U+AC00..U+D7A3): lead
// consonant 0..18, vowel 0..20, tail consonant 0..27 (0: none).
struct Syllable {
  int lead = 0, vowel = 0, tail = 0;
};
std::optional<Syllable> SplitSyllable(char32_t cp);
char32_t JoinSyllable(Syllable s);

inline constexpr int kTailNieun = 4;   // ㄴ
inline constexpr int kTailRieul = 8;   // ㄹ
inline constexpr int kTailBieup = 17;  // ㅂ

// The byte offset of each code point of `text`, and text.size() at the end.
std::vector<std::size_t> CodePointStarts(std::string_view text);

// The last code point of `text` (0 when empty).
char32_t LastCodePoint(std::string_view text);

// How many code points `text` has.
std::size_t Letters(std::string_view text);

// True when `rest` is what may follow a noun that ends in `before` (its last
// code point; 0 for nothing known): one or more particles, then at most one
// copula form; empty is not. Linear in rest's length.
bool IsNounTail(std::string_view rest, char32_t before);

// The noun of a term whose copula is contracted into its last syllable
// (겁니다 -> 거, 뭔지 -> 뭐): the noun when `term` is such a form.
std::optional<std::string> ContractedCopulaNoun(std::string_view term);

// The derivational suffix that `noun` ends in (one syllable; its base has
// at least two), and whether the suffix is also a noun of its own (값, 명:
// 기본값 is 기본 + 값, where 키보드용 is no 키보드 + 용).
struct Suffix {
  std::string_view base;
  std::string_view suffix;
  bool noun = false;
};
std::optional<Suffix> DerivationalSuffix(std::string_view noun);

// The pronouns that take particles as nouns do, and come first among a
// term's readings (나는 -> 나 before 날다, 나다; 이는 -> 이 before 일다).
bool IsPronoun(std::string_view word);

// The noun of a pronoun with a particle contracted into its last syllable
// (그건 -> 그거, 난 -> 나, 널 -> 너) or spelled otherwise before 가 (내가 ->
// 나). Other nouns are not read so: 사잔 is a typo of 사전 far more often
// than 사자 + ㄴ.
std::optional<std::string> ContractedPronoun(std::string_view term);

}  // namespace quillix::forms::korean
