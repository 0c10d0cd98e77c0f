// Seeded, repeatable dictionary content for gen_dict: Korean and English
// headwords and lightly marked-up definitions in the style of the real data.
// Only this file's own generator is used (no <random> distributions), so a
// seed gives the same data with any standard library.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::gen {

// xoshiro256** seeded through splitmix64.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (auto& s : s_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      s = z ^ (z >> 31);
    }
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // Uniform in [0, n), n > 0 (multiply-shift; the bias is negligible here).
  std::size_t Below(std::size_t n) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // True with probability per_mille / 1000.
  bool Chance(int per_mille) { return Below(1000) < static_cast<std::size_t>(per_mille); }
  template <class C>
  const auto& Pick(const C& items) {
    return items[Below(std::size(items))];
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4];
};

inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// Frequent syllables of Korean words; rarer ones come from the whole block.
inline constexpr std::array<std::string_view, 96> kCommonSyllables = {
    "가", "나", "다", "라", "마", "바", "사", "아", "자", "차", "카", "타", "파", "하", "고", "노",
    "도", "로", "모", "보", "소", "오", "조", "초", "구", "누", "두", "루", "무", "부", "수", "우",
    "주", "추", "기", "니", "디", "리", "미", "비", "시", "이", "지", "치", "개", "내", "대", "래",
    "매", "배", "새", "애", "재", "게", "세", "전", "정", "장", "상", "성", "생", "인", "일", "한",
    "학", "국", "문", "물", "불", "말", "발", "살", "실", "김", "금", "음", "은", "운", "원", "월",
    "연", "영", "용", "공", "동", "통", "방", "강", "산", "선", "신", "심", "식", "역", "작", "적"};

inline constexpr std::array<std::string_view, 12> kKoreanParts = {"명사",   "동사",   "형용사",   "부사",
                                                                  "감탄사", "대명사", "수사",     "관형사",
                                                                  "조사",   "접미사", "의존명사", "보조동사"};

inline constexpr std::array<std::string_view, 24> kKoreanEndings = {
    "을 하다", "이 있다", "을 보다", "에 가다", "를 찾다", "이 되다",   "을 받다",   "에서 살다",
    "을 먹다", "이 좋다", "을 쓰다", "을 알다", "에 들다", "을 만들다", "이 나다",   "을 주다",
    "와 함께", "의 뜻",   "을 읽다", "이 많다", "을 열다", "을 닫다",   "에 오르다", "을 잃다"};

// Real English words, so that benchmarks and manual checks hit known terms.
inline constexpr std::array<std::string_view, 160> kEnglishWords = {
    "apple",   "dictionary", "water",  "house",   "school",   "love",    "family",  "friend",   "book",
    "write",   "read",       "go",     "come",    "eat",      "drink",   "sleep",   "run",      "walk",
    "speak",   "language",   "word",   "meaning", "country",  "city",    "river",   "mountain", "sea",
    "sky",     "sun",        "moon",   "star",    "tree",     "flower",  "garden",  "road",     "car",
    "train",   "ship",       "bridge", "door",    "window",   "table",   "chair",   "bed",      "room",
    "kitchen", "food",       "rice",   "bread",   "tea",      "coffee",  "milk",    "fish",     "meat",
    "fruit",   "price",      "money",  "work",    "job",      "office",  "doctor",  "teacher",  "student",
    "child",   "mother",     "father", "brother", "sister",   "people",  "man",     "woman",    "time",
    "day",     "night",      "year",   "week",    "morning",  "evening", "history", "music",    "song",
    "picture", "letter",     "paper",  "pencil",  "color",    "light",   "dark",    "cold",     "hot",
    "warm",    "new",        "old",    "young",   "good",     "bad",     "happy",   "sad",      "beautiful",
    "strong",  "weak",       "fast",   "slow",    "high",     "low",     "long",    "short",    "open",
    "close",   "begin",      "end",    "make",    "take",     "give",    "find",    "keep",     "leave",
    "answer",  "question",   "story",  "news",    "game",     "sport",   "ball",    "dog",      "cat",
    "bird",    "horse",      "cow",    "eye",     "hand",     "head",    "heart",   "mind",     "body",
    "voice",   "snow",       "rain",   "wind",    "fire",     "stone",   "gold",    "silver",   "glass",
    "shop",    "market",     "store",  "bank",    "hospital", "church",  "island",  "forest",   "field",
    "village", "kingdom",    "power",  "peace",   "war",      "dream",   "memory",
};

inline constexpr std::array<std::string_view, 20> kEnglishOnsets = {
    "b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w", "st", "tr", "pl"};
inline constexpr std::array<std::string_view, 10> kEnglishVowels = {"a",  "e",  "i",  "o",  "u",
                                                                    "ea", "ou", "ai", "io", "y"};
inline constexpr std::array<std::string_view, 12> kEnglishCodas = {"",  "",  "",   "n",  "r",  "s",
                                                                   "t", "l", "nd", "ng", "ck", "st"};
inline constexpr std::array<std::string_view, 8> kEnglishParts = {
    "noun", "verb", "adjective", "adverb", "preposition", "conjunction", "pronoun", "interjection"};
inline constexpr std::array<std::string_view, 10> kReferences = {
    "&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "&nbsp;", "&middot;", "&#x2192;", "&hellip;", "&ndash;"};

// A Hangul syllable: mostly frequent ones, sometimes any of the 11,172.
inline void AppendSyllable(Rng& rng, std::string& out) {
  if (rng.Chance(700)) {
    out.append(rng.Pick(kCommonSyllables));
    return;
  }
  const std::size_t initial = rng.Below(19), medial = rng.Below(21);
  const std::size_t final = rng.Chance(500) ? 0 : rng.Below(28);
  AppendUtf8(out, static_cast<char32_t>(0xAC00 + (initial * 21 + medial) * 28 + final));
}

// A Korean word of 1-4 syllables (mostly 2).
inline std::string KoreanWord(Rng& rng) {
  static constexpr int kSyllables[] = {1, 2, 2, 2, 2, 2, 3, 3, 3, 4};
  std::string w;
  for (int n = rng.Pick(kSyllables); n > 0; --n) AppendSyllable(rng, w);
  return w;
}

inline std::string PseudoEnglishWord(Rng& rng) {
  std::string w;
  for (std::size_t n = 1 + rng.Below(3); n > 0; --n) {
    w.append(rng.Pick(kEnglishOnsets)).append(rng.Pick(kEnglishVowels));
    if (rng.Chance(400)) w.append(rng.Pick(kEnglishCodas));
  }
  if (rng.Chance(300)) w.append(rng.Chance(500) ? "ing" : rng.Chance(500) ? "tion" : "ly");
  return w;
}

// An English headword: a real word, a made-up one, sometimes a phrase or
// capitalised (the normalised form is lower case).
inline std::string EnglishHeadword(Rng& rng) {
  std::string w = rng.Chance(150) ? std::string(rng.Pick(kEnglishWords)) : PseudoEnglishWord(rng);
  if (rng.Chance(60))
    w.append(" ").append(rng.Chance(500) ? rng.Pick(kEnglishWords) : PseudoEnglishWord(rng));
  if (rng.Chance(80) && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

// "a word; another word" style English gloss.
inline std::string EnglishGloss(Rng& rng) {
  std::string g;
  for (std::size_t n = 1 + rng.Below(3); n > 0; --n) {
    if (!g.empty()) g.append("; ");
    if (rng.Chance(300)) g.append(rng.Chance(500) ? "to " : "a ");
    g.append(rng.Chance(600) ? rng.Pick(kEnglishWords) : PseudoEnglishWord(rng));
    if (rng.Chance(200)) g.append(" ").append(rng.Pick(kEnglishWords));
  }
  return g;
}

inline std::string KoreanGloss(Rng& rng) {
  std::string g;
  for (std::size_t n = 1 + rng.Below(3); n > 0; --n) {
    if (!g.empty()) g.append(", ");
    g.append(KoreanWord(rng));
    if (rng.Chance(250)) g.append(rng.Pick(kKoreanEndings));
  }
  return g;
}

inline void AppendHanja(Rng& rng, std::string& out) {
  out.append("[");
  for (std::size_t n = 1 + rng.Below(2); n > 0; --n)
    AppendUtf8(out, static_cast<char32_t>(0x4E00 + rng.Below(0x5000)));
  out.append("] ");
}

// Occasional markup noise of the real data: a character reference, a
// line break, an item marker.
inline void AppendNoise(Rng& rng, std::string& out) {
  if (rng.Chance(120)) out.append(" ").append(rng.Pick(kReferences)).append(" ");
  if (rng.Chance(150)) out.append("<br>");
}

// A definition of a Korean headword in English (group ko-en).
inline std::string KoreanEntryDefinition(Rng& rng, const std::string& headword) {
  std::string d;
  const bool homographs = rng.Chance(150);
  if (rng.Chance(500)) d.append("<b>").append(headword).append("</b> ");
  const std::size_t senses = homographs ? 2 + rng.Below(2) : 1;
  for (std::size_t s = 1; s <= senses; ++s) {
    if (homographs) d.append(s > 1 ? " ▫" : "").append(headword).append(std::to_string(s)).append(" ");
    d.append("[").append(rng.Pick(kKoreanParts)).append("] ");
    if (rng.Chance(300)) AppendHanja(rng, d);
    const std::size_t items = rng.Chance(300) ? 2 + rng.Below(3) : 1;
    for (std::size_t i = 1; i <= items; ++i) {
      if (items > 1) d.append(std::to_string(i)).append(". ");
      d.append(EnglishGloss(rng));
      AppendNoise(rng, d);
      for (std::size_t ex = rng.Below(3); ex > 0; --ex)
        d.append(" ▷ ")
            .append(headword)
            .append(rng.Pick(kKoreanEndings))
            .append(" ")
            .append(EnglishGloss(rng));
      d.append(" ");
    }
  }
  if (rng.Chance(100))
    d.append("▶ ").append(KoreanWord(rng)).append(" ").append(EnglishGloss(rng)).append(" ");
  if (rng.Chance(60)) d.append("♣ cf. ").append(KoreanWord(rng));
  if (rng.Chance(20)) d.append(kReplacementChar).append(" ").append(EnglishGloss(rng));
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return d;
}

// A definition of an English headword in Korean (group en-ko).
inline std::string EnglishEntryDefinition(Rng& rng, const std::string& headword) {
  std::string d;
  if (rng.Chance(500)) d.append("<b>").append(headword).append("</b> ");
  if (rng.Chance(300)) d.append("[").append(rng.Pick(kEnglishParts)).append("] ");
  const std::size_t items = rng.Chance(350) ? 2 + rng.Below(3) : 1;
  for (std::size_t i = 1; i <= items; ++i) {
    if (items > 1) d.append(std::to_string(i)).append(". ");
    d.append(KoreanGloss(rng));
    AppendNoise(rng, d);
    if (rng.Chance(400)) {
      d.append(" ▷ ").append(rng.Chance(500) ? "<i>" : "").append(headword);
      d.append(" ").append(rng.Pick(kEnglishWords)).append(" ").append(KoreanGloss(rng));
    }
    d.append(" ");
  }
  if (rng.Chance(60)) d.append("▶ ").append(EnglishGloss(rng)).append(" ").append(KoreanGloss(rng));
  if (rng.Chance(20)) d.append(" ").append(kReplacementChar).append(KoreanWord(rng));
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return d;
}

// The byte length a definition is grown to, drawn like the definitions of
// published dictionaries: log-normal around a median of about 300 bytes, so
// that one in a few hundred runs past 5 KB and the longest reach tens of KB.
// The normal deviate is the sum of twelve uniforms (no <random>, see above).
inline std::size_t DefinitionLength(Rng& rng) {
  constexpr double kMedian = 300, kSigma = 1.1, kMin = 24, kMax = 64 * 1024;
  double z = -6;
  for (int i = 0; i < 12; ++i) z += rng.Unit();
  return static_cast<std::size_t>(std::clamp(kMedian * std::exp(kSigma * z), kMin, kMax));
}

// Further numbered senses with examples until `d` holds at least `length`
// bytes: English glosses for a Korean headword, Korean ones for an English.
inline void GrowDefinition(Rng& rng, std::string& d, const std::string& headword, bool korean_headword,
                           std::size_t length) {
  for (int sense = 2; d.size() < length; ++sense) {
    d.append(" ").append(std::to_string(sense)).append(". ");
    d.append(korean_headword ? EnglishGloss(rng) : KoreanGloss(rng));
    AppendNoise(rng, d);
    for (std::size_t ex = 1 + rng.Below(3); ex > 0; --ex) {
      d.append(" ▷ ").append(headword);
      if (korean_headword)
        d.append(rng.Pick(kKoreanEndings)).append(" ").append(EnglishGloss(rng));
      else
        d.append(" ").append(rng.Pick(kEnglishWords)).append(" ").append(KoreanGloss(rng));
    }
  }
}

// Another source's take on a definition: a shorter, extended or wholly
// different one of its own length, sometimes with broken characters.
inline std::string SourceVariant(Rng& rng, const std::string& definition, const std::string& headword,
                                 bool korean_headword) {
  std::string v;
  switch (rng.Below(3)) {
    case 0:
      v = definition.substr(0, definition.find(" ▷ "));
      break;
    case 1:
      v = korean_headword ? EnglishGloss(rng) : KoreanGloss(rng);
      GrowDefinition(rng, v, headword, korean_headword, DefinitionLength(rng));
      break;
    default:
      v = definition;
      v.append(" ").append(korean_headword ? EnglishGloss(rng) : KoreanGloss(rng));
  }
  if (rng.Chance(100))
    for (std::size_t n = 1 + rng.Below(3); n > 0; --n) v.append(" ").append(kReplacementChar);
  return v;
}

// The number of code points of valid UTF-8 text.
inline std::int64_t CodePoints(std::string_view s) {
  std::int64_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

inline std::int64_t ReplacementCount(std::string_view s) {
  std::int64_t n = 0;
  for (auto p = s.find(kReplacementChar); p != std::string_view::npos; p = s.find(kReplacementChar, p + 3))
    ++n;
  return n;
}

}  // namespace quillix::gen
