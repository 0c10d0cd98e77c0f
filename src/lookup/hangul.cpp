/*
 * Turns typed Korean letters into syllables and back. Compose keeps one unfinished syllable and
 * decides at each key whether it extends that syllable or writes it out and starts another; Keys
 * takes syllables and compound letters apart into single keystrokes. Both work on lead, vowel and
 * tail indexes and share the pair tables, so what one joins the other splits. Nothing is kept
 * between calls.
 */
#include "lookup/hangul.h"

#include <array>

#include "base/utf8.h"

namespace quillix::lookup::hangul {

namespace {

// A letter's position is its lead index. The gaps in the code points are compound tails such as ㄳ,
// which cannot begin a syllable.
constexpr std::array<char32_t, kLeads> kLeadLetters = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                                       0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                                       0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
// Index 0 (no tail) is unused.
constexpr std::array<char32_t, kTails> kTailLetters = {
    0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A,
    0x313B, 0x313C, 0x313D, 0x313E, 0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145,
    0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

// Indexes of two letters typed in this order and of the letter they form: {8, 0, 9} is ㅗ then ㅏ
// giving ㅘ.
struct Pair {
  int first, second, both;
};
// Vowel indexes: ㅗ 8, ㅜ 13, ㅡ 18, ㅏ 0, ㅐ 1, ㅓ 4, ㅔ 5, ㅣ 20.
constexpr std::array<Pair, 7> kVowelPairs = {
    {{8, 0, 9}, {8, 1, 10}, {8, 20, 11}, {13, 4, 14}, {13, 5, 15}, {13, 20, 16}, {18, 20, 19}}};
// Tail indexes: ㄱ 1, ㄴ 4, ㄹ 8, ㅂ 17, ㅅ 19, ㅈ 22, ㅁ 16, ㅌ 25, ㅍ 26, ㅎ 27.
constexpr std::array<Pair, 11> kTailPairs = {{{1, 19, 3},
                                              {4, 22, 5},
                                              {4, 27, 6},
                                              {8, 1, 9},
                                              {8, 16, 10},
                                              {8, 17, 11},
                                              {8, 19, 12},
                                              {8, 25, 13},
                                              {8, 26, 14},
                                              {8, 27, 15},
                                              {17, 19, 18}}};

// Tails are searched from 1, so that the 0 in the unused slot never matches a U+0000 in the text.
std::optional<int> Find(const auto& letters, char32_t letter, int from) {
  for (int i = from; i < static_cast<int>(letters.size()); ++i)
    if (letters[static_cast<std::size_t>(i)] == letter) return i;
  return std::nullopt;
}

std::optional<int> Both(const auto& pairs, int first, int second) {
  for (const Pair& p : pairs)
    if (p.first == first && p.second == second) return p.both;
  return std::nullopt;
}

// The syllable being typed.
struct Typing {
  std::optional<int> lead, vowel, tail;

  // Writes what has been typed so far and clears it; with nothing typed it adds nothing. A tail is
  // set only once lead and vowel are there, so the branch for loose letters has none to lose.
  void Flush(std::string& out) {
    if (lead && vowel) {
      utf8::Append(out, Join(*lead, *vowel, tail.value_or(0)));
    } else {
      if (lead) utf8::Append(out, LeadLetter(*lead));
      if (vowel) utf8::Append(out, VowelLetter(*vowel));
    }
    *this = {};
  }
};

}  // namespace

std::optional<int> LeadOf(char32_t letter) { return Find(kLeadLetters, letter, 0); }
// The vowel letters stand in index order without gaps, so the offset from ㅏ is the index.
std::optional<int> VowelOf(char32_t letter) {
  if (letter < 0x314F || letter > 0x3163) return std::nullopt;
  return static_cast<int>(letter - 0x314F);
}
// ㄸ, ㅃ and ㅉ are leads but give nothing here.
std::optional<int> TailOf(char32_t letter) { return Find(kTailLetters, letter, 1); }
char32_t LeadLetter(int lead) { return kLeadLetters[static_cast<std::size_t>(lead)]; }
char32_t TailLetter(int tail) { return kTailLetters[static_cast<std::size_t>(tail)]; }

std::optional<int> CompoundVowel(int first, int second) { return Both(kVowelPairs, first, second); }
std::optional<int> CompoundTail(int first, int second) { return Both(kTailPairs, first, second); }
// ㄲ and ㅆ are not in the pairs, so they stay whole and move whole to a next syllable.
std::optional<std::pair<int, int>> SplitTail(int tail) {
  for (const Pair& p : kTailPairs)
    if (p.both == tail) return std::pair(p.first, p.second);
  return std::nullopt;
}

std::string Compose(std::u32string_view keys) {
  std::string out;
  Typing t;
  for (const char32_t key : keys) {
    const std::optional<int> vowel = VowelOf(key);
    const std::optional<int> lead = LeadOf(key);
    if (vowel) {
      if (t.lead && !t.vowel) {
        t.vowel = vowel;
      } else if (t.vowel && !t.tail && CompoundVowel(*t.vowel, *vowel)) {
        // This needs no lead: ㅗ then ㅏ on their own become ㅘ.
        t.vowel = CompoundVowel(*t.vowel, *vowel);
      } else if (t.tail) {
        // The tail (or its second half) becomes the lead of the next syllable.
        int moved = *t.tail;
        // With ㄷㅏㄹㄱ typed, a following ㅣ splits ㄺ and gives 달 and 기; after ㄱㅏㄴ, a following ㅏ
        // moves the whole ㄴ and gives 가 and 나.
        if (const auto halves = SplitTail(*t.tail)) {
          t.tail = halves->first;
          moved = halves->second;
        } else {
          t.tail.reset();
        }
        t.Flush(out);
        // Set after Flush, which clears every field. The index goes through the letter because the
        // numberings differ: ㄴ is tail 4 but lead 2.
        t.lead = LeadOf(TailLetter(moved));
        t.vowel = vowel;
      } else {
        t.Flush(out);
        t.vowel = vowel;
      }
    } else if (lead || TailOf(key)) {
      const std::optional<int> tail = TailOf(key);
      if (t.lead && t.vowel && !t.tail && tail) {
        // Held as a tail for now; a vowel typed next takes it away again.
        t.tail = tail;
      } else if (t.tail && tail && CompoundTail(*t.tail, *tail)) {
        t.tail = CompoundTail(*t.tail, *tail);
      } else {
        // Two consonants without a vowel between them are not joined: ㄱㄱ stays two letters, not ㄲ.
        t.Flush(out);
        if (lead) {
          t.lead = lead;
        } else {
          utf8::Append(out, key);  // a compound letter typed as one
        }
      }
    } else {
      // The pending syllable goes out first to keep the order of the text.
      t.Flush(out);
      utf8::Append(out, key);
    }
  }
  // The last syllable has had no later key to push it out.
  t.Flush(out);
  return out;
}

// The reverse of typing: 값 gives ㄱㅏㅂㅅ. Text that is not wholly valid UTF-8 gives nothing, not a
// partial result.
std::optional<std::u32string> Keys(std::string_view text) {
  if (utf8::ValidPrefix(text, 0) != text.size()) return std::nullopt;
  std::u32string keys;
  const auto vowel_keys = [&](int vowel) {
    for (const Pair& p : kVowelPairs)
      if (p.both == vowel) {
        keys += VowelLetter(p.first);
        keys += VowelLetter(p.second);
        return;
      }
    keys += VowelLetter(vowel);
  };
  const auto tail_keys = [&](int tail) {
    if (const auto halves = SplitTail(tail)) {
      keys += TailLetter(halves->first);
      keys += TailLetter(halves->second);
    } else {
      keys += TailLetter(tail);
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    i += d.size;
    if (IsSyllable(d.cp)) {
      const Syllable s = Split(d.cp);
      keys += LeadLetter(s.lead);
      vowel_keys(s.vowel);
      if (s.tail != 0) tail_keys(s.tail);
    } else if (const auto v = VowelOf(d.cp)) {
      vowel_keys(*v);
    } else if (const auto t = TailOf(d.cp); t && !LeadOf(d.cp)) {
      // Only compound tails such as ㄳ come here; a letter that is also a lead, such as ㄱ or ㄲ, is
      // one key and is kept below.
      tail_keys(*t);
    } else {
      keys += d.cp;
    }
  }
  return keys;
}

}  // namespace quillix::lookup::hangul
