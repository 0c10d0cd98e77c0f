#include "forms/korean_grammar.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/utf8.h"

namespace quillix::forms::korean {

namespace {

constexpr char32_t kFirstSyllable = 0xAC00;
constexpr char32_t kLastSyllable = 0xD7A3;
constexpr int kVowels = 21;
constexpr int kTails = 28;

// The sound a form must follow.
enum class After {
  kAny,
  kConsonant,          // a syllable with a tail consonant (을, 은, 이, 과, 으로)
  kVowel,              // a syllable without one (를, 는, 가, 와)
  kVowelOrRieul,       // without one, or with ㄹ (로, 로서, 로부터)
  kConsonantNotRieul,  // with a tail other than ㄹ (으로)
};

struct Form {
  std::string_view text;
  After after;
};

// The particles: case markers, the topic and focus particles, and those of
// comparison, limit and listing.
constexpr Form kParticles[] = {
    {"이", After::kConsonant},
    {"가", After::kVowel},
    {"을", After::kConsonant},
    {"를", After::kVowel},
    {"은", After::kConsonant},
    {"는", After::kVowel},
    {"과", After::kConsonant},
    {"와", After::kVowel},
    {"으로", After::kConsonantNotRieul},
    {"로", After::kVowelOrRieul},
    {"으로서", After::kConsonantNotRieul},
    {"로서", After::kVowelOrRieul},
    {"으로써", After::kConsonantNotRieul},
    {"로써", After::kVowelOrRieul},
    {"으로부터", After::kConsonantNotRieul},
    {"로부터", After::kVowelOrRieul},
    {"이나", After::kConsonant},
    {"나", After::kVowel},
    {"이나마", After::kConsonant},
    {"나마", After::kVowel},
    {"이랑", After::kConsonant},
    {"랑", After::kVowel},
    {"이든", After::kConsonant},
    {"든", After::kVowel},
    {"이든지", After::kConsonant},
    {"든지", After::kVowel},
    {"이라도", After::kConsonant},
    {"라도", After::kVowel},
    {"이란", After::kConsonant},
    {"란", After::kVowel},
    {"이야", After::kConsonant},
    {"야", After::kVowel},
    {"이야말로", After::kConsonant},
    {"야말로", After::kVowel},
    {"에", After::kAny},
    {"에서", After::kAny},
    {"에게", After::kAny},
    {"에게서", After::kAny},
    {"한테", After::kAny},
    {"한테서", After::kAny},
    {"께", After::kAny},
    {"께서", After::kAny},
    {"의", After::kAny},
    {"도", After::kAny},
    {"만", After::kAny},
    {"까지", After::kAny},
    {"부터", After::kAny},
    {"처럼", After::kAny},
    {"보다", After::kAny},
    {"하고", After::kAny},
    {"마다", After::kAny},
    {"조차", After::kAny},
    {"밖에", After::kAny},
    {"뿐", After::kAny},
    {"만큼", After::kAny},
    {"대로", After::kAny},
    {"마저", After::kAny},
    {"커녕", After::kAny},
};

// The copula's forms after a noun (이 kept, as after a consonant, or dropped
// after a vowel).
constexpr std::string_view kCopulaFull[] = {
    "이다",     "입니다", "입니까", "인가요", "인가",     "인지",     "인데",     "인데도", "이며",
    "이고",     "인",     "일",     "임",     "이어야",   "이었다",   "이었고",   "이었던", "이었습니다",
    "이었으며", "이라",   "이라는", "이라고", "이라면",   "이면",     "이지",     "이지만", "이죠",
    "이에요",   "이어서", "이므로", "이니까", "일지",     "일까",     "입니다만", "이기",   "이기도",
    "이라서",   "인지를", "인지도", "이기에", "이더라도", "일지라도",
};
constexpr std::string_view kCopulaAfterVowel[] = {
    "다",   "라",   "라는", "라고", "라면", "면",       "지",   "지만", "죠", "예요", "여서",
    "므로", "니까", "였다", "였고", "였던", "였습니다", "여야", "며",   "고", "라서", "기도",
};

constexpr std::string_view kBeforeCopula[] = {"만", "뿐", "까지", "부터", "에서"};

bool Fits(After after, char32_t before) {
  if (after == After::kAny || before == 0) return true;
  const auto s = SplitSyllable(before);
  if (!s) return true;  // a letter or digit: its sound is not known here
  switch (after) {
    case After::kConsonant:
      return s->tail != 0;
    case After::kVowel:
      return s->tail == 0;
    case After::kVowelOrRieul:
      return s->tail == 0 || s->tail == kTailRieul;
    case After::kConsonantNotRieul:
      return s->tail != 0 && s->tail != kTailRieul;
    case After::kAny:
      break;
  }
  return true;
}

bool IsCopula(std::string_view rest, char32_t before) {
  if (std::ranges::find(kCopulaFull, rest) != std::end(kCopulaFull)) return true;
  if (!Fits(After::kVowel, before)) return false;
  return std::ranges::find(kCopulaAfterVowel, rest) != std::end(kCopulaAfterVowel);
}

// Derivational suffixes of nouns: -용 (for), -별 (by), -적 (-ic), -들
// (plural), -자 (person), -성 (-ness), -화 (-ize), -상 (on), -형 (type), -식
// (style), -율/-률 (rate), -권 (right), -론 (theory), -측 (side), -서 (a
// document), -판 (edition), -원 (member), -간 (between), -내 (within), -외
// (outside); 값, 명 and 줄 are nouns of their own as well.
constexpr std::string_view kSuffixes[] = {"용", "별", "적", "들", "자", "성", "화", "상", "형", "식", "율",
                                          "률", "권", "론", "측", "서", "판", "원", "간", "내", "외"};
constexpr std::string_view kNounSuffixes[] = {"값", "명", "줄"};

constexpr std::string_view kPronouns[] = {"나",   "너",   "저",   "우리", "너희", "저희", "당신", "이",
                                          "그",   "이것", "그것", "저것", "이거", "그거", "저거", "여기",
                                          "거기", "저기", "어디", "누구", "무엇", "뭐",   "그녀", "자기"};

}  // namespace

std::optional<Syllable> SplitSyllable(char32_t cp) {
  if (cp < kFirstSyllable || cp > kLastSyllable) return std::nullopt;
  const int index = static_cast<int>(cp - kFirstSyllable);
  return Syllable{index / (kVowels * kTails), index % (kVowels * kTails) / kTails, index % kTails};
}

char32_t JoinSyllable(Syllable s) {
  return kFirstSyllable + static_cast<char32_t>((s.lead * kVowels + s.vowel) * kTails + s.tail);
}

std::vector<std::size_t> CodePointStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    i += utf8::DecodeAt(text, i).size;
  }
  starts.push_back(text.size());
  return starts;
}

char32_t LastCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return utf8::DecodeAt(text, i).cp;
}

std::size_t Letters(std::string_view text) { return utf8::CountCodePoints(text); }

bool IsNounTail(std::string_view rest, char32_t before) {
  if (rest.empty()) return false;
  // reach[i]: rest[0, i) is particles; the sound before i is last[i].
  constexpr std::size_t kMaxRest = 64;
  if (rest.size() > kMaxRest) return false;
  std::array<bool, kMaxRest + 1> reach{};
  std::array<char32_t, kMaxRest + 1> last{};
  reach[0] = true;
  last[0] = before;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!reach[i]) continue;
    const std::string_view here = rest.substr(i);
    // The copula follows the noun itself, or the particles of limit and
    // place (학생입니다, 학생뿐입니다, 집에서입니다); not a case marker (가지
    // is no 가 + 지).
    const std::string_view before_here = rest.substr(0, i);
    const bool copula_fits = i == 0 || std::ranges::any_of(kBeforeCopula, [&](std::string_view p) {
                               return before_here.ends_with(p);
                             });
    if (copula_fits && IsCopula(here, last[i])) return true;
    for (const Form& p : kParticles) {
      if (!here.starts_with(p.text) || !Fits(p.after, last[i])) continue;
      reach[i + p.text.size()] = true;
      last[i + p.text.size()] = LastCodePoint(p.text);
    }
  }
  return reach[rest.size()];
}

std::optional<std::string> ContractedCopulaNoun(std::string_view term) {
  // The copula's 이 dropped after a vowel and its first sound joined to the
  // noun's last syllable: ㅂ of -ㅂ니다, ㄴ of -ㄴ가요, -ㄴ지, -ㄴ데.
  static constexpr std::pair<int, std::string_view> kJoined[] = {
      {kTailBieup, "니다"}, {kTailBieup, "니까"}, {kTailNieun, "가요"}, {kTailNieun, "지"},
      {kTailNieun, "데"},   {kTailNieun, "가"},   {kTailRieul, "지"},   {kTailRieul, "까"}};
  for (const auto& [tail, rest] : kJoined) {
    if (!term.ends_with(rest) || term.size() == rest.size()) continue;
    const std::string_view head = term.substr(0, term.size() - rest.size());
    const char32_t cp = LastCodePoint(head);
    auto s = SplitSyllable(cp);
    if (!s || s->tail != tail) continue;
    std::string noun(head.substr(0, head.size() - 3));  // a syllable is three bytes
    utf8::Append(noun, JoinSyllable({s->lead, s->vowel, 0}));
    return noun;
  }
  return std::nullopt;
}

std::optional<Suffix> DerivationalSuffix(std::string_view noun) {
  const char32_t cp = LastCodePoint(noun);
  if (!SplitSyllable(cp)) return std::nullopt;
  const std::string_view suffix = noun.substr(noun.size() - 3);
  const std::string_view base = noun.substr(0, noun.size() - 3);
  const bool is_noun = std::ranges::find(kNounSuffixes, suffix) != std::end(kNounSuffixes);
  if (!is_noun && std::ranges::find(kSuffixes, suffix) == std::end(kSuffixes)) return std::nullopt;
  // 그들, 저희들: the plural of a pronoun; otherwise the base is a word of
  // two syllables or more (자, 성 and 상 end many a one-syllable noun's
  // compounds: 가상, 기자).
  if (Letters(base) < 2 && !(suffix == "들" && IsPronoun(base))) return std::nullopt;
  // 에서 is a particle, not 에 + 서.
  if (suffix == "서" && base.ends_with("에")) return std::nullopt;
  return Suffix{base, suffix, is_noun};
}

bool IsPronoun(std::string_view word) { return std::ranges::find(kPronouns, word) != std::end(kPronouns); }

std::optional<std::string> ContractedPronoun(std::string_view term) {
  static constexpr std::pair<std::string_view, std::string_view> kBeforeGa[] = {
      {"내가", "나"}, {"네가", "너"}, {"제가", "저"}};
  for (const auto& [form, pronoun] : kBeforeGa)
    if (term == form) return std::string(pronoun);
  // 는 -> ㄴ and 를 -> ㄹ joined to the pronoun's last syllable.
  const char32_t cp = LastCodePoint(term);
  auto s = SplitSyllable(cp);
  if (!s || (s->tail != kTailNieun && s->tail != kTailRieul)) return std::nullopt;
  std::string pronoun(term.substr(0, term.size() - 3));
  utf8::Append(pronoun, JoinSyllable({s->lead, s->vowel, 0}));
  if (!IsPronoun(pronoun)) return std::nullopt;
  return pronoun;
}

}  // namespace quillix::forms::korean
