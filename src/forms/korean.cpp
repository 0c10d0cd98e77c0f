// Korean: the readings of an eojeol as the dictionary forms of its words.
// hunspell-ko conjugates the predicates (먹었다 -> 먹다, 아름다운 ->
// 아름답다, irregular classes included); the grammar of korean_grammar.h
// reads the nouns with their particles and copula, whatever noun it is
// (loanwords hunspell-ko lacks: 리눅스에서). Splits of the eojeol add what
// Korean writes as one: a noun made a verb (업그레이드하려면 ->
// 업그레이드하다, then 업그레이드), an auxiliary written attached (들어있는
// -> 들어있다, then 들다 + 있다; 만들어진 -> 만들어지다, then 만들다), a
// derivational suffix (키보드용 -> 키보드용, then 키보드) and two nouns
// together (설치프로그램 -> 설치 + 프로그램). hunspell-ko's own compound
// readings (구글의 -> 구 + 글의) are not used: a one-syllable word is no
// part of a longer one unless the grammar explains the rest.
//
// Work per term: one hunspell call for the term, one for each of its last
// kMaxTail syllable ends (the tail after it) and one for each head before
// an attached auxiliary; compound splits are tried for nouns of at most
// kMaxCompound syllables. All bounded by constants, whatever the data hold.
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "base/utf8.h"
#include "forms/hunspell_stems.h"
#include "forms/korean_grammar.h"
#include "forms/languages.h"

namespace quillix::forms {

namespace {

using namespace korean;  // NOLINT

constexpr std::string_view kPredicateEnding = "다";
// The longest tail after a noun or a verb's head that is tried (particles
// stacked, an auxiliary and its ending: 있었습니다까지는 is 7).
constexpr std::size_t kMaxTail = 8;
// The longest noun that is tried as two nouns written together.
constexpr std::size_t kMaxCompound = 12;
// The compound splits tried per noun, the most even first.
constexpr std::size_t kMaxSplits = 4;

// How likely a reading is, the most likely first.
enum Rank {
  kPronoun,           // 나는 -> 나, 그건 -> 그거
  kCaseNoun,          // a noun and a case particle that no ending of a
                      // predicate looks like (물을, 나라가, 집으로, 위에)
  kWhole,             // hunspell-ko's reading of the whole term: a predicate
                      // conjugated, a noun of two syllables or more and its
                      // particles or copula
  kNoun,              // another such noun (a word hunspell-ko lacks)
  kDerivedPredicate,  // a noun made a verb, an auxiliary, -어지다
  kShortNoun,         // a noun of one syllable and its particles (수는, 예를)
  kWords,             // a noun with its particle, then a predicate (예를들어)
};

// Auxiliary predicates written attached to the -아/-어 form of a verb
// (읽어보세요 = 읽다 + 보다). `whole`: Korean dictionaries list many of the
// joined verbs (들어있다, 알아보다), tried first; 지다 makes the passive or
// the change of state of its verb (만들어지다, 쉬워지다), and -어하다 a
// feeling's verb of an adjective (싶어하다, 좋아하다): the verb they are made
// of stands in for the joined verb alone.
struct Auxiliary {
  std::string_view lemma;
  bool whole;
  bool part;
};
constexpr Auxiliary kAuxiliaries[] = {{"있다", true, true},   {"보다", true, true},   {"두다", true, true},
                                      {"주다", true, true},   {"놓다", true, true},   {"내다", true, true},
                                      {"버리다", true, true}, {"드리다", true, true}, {"가다", true, true},
                                      {"오다", true, true},   {"지다", true, false},  {"하다", true, false}};

// True when `tail` begins as a form of an auxiliary does: 있, 보/봐, 두/둬,
// 주/줘, 놓/놔, 내, 버(리다), 드(리다), 가, 오/와, 지/져, 하/해 and their
// syllables with a tail (봤, 갑, 졌, 합).
bool StartsLikeAuxiliary(std::string_view tail) {
  const auto s = SplitSyllable(utf8::DecodeAt(tail, 0).cp);
  if (!s) return false;
  constexpr int kG = 0, kN = 2, kD = 3, kB = 7, kNg = 11, kJ = 12, kH = 18;  // leads
  constexpr int kA = 0, kAe = 1, kEo = 4, kYeo = 6, kO = 8, kWa = 9, kU = 13, kWo = 14, kEu = 18, kI = 20;
  const std::pair<int, int> kStarts[] = {{kNg, kI}, {kB, kO},   {kB, kWa}, {kD, kU},  {kD, kWo},
                                         {kJ, kU},  {kJ, kWo},  {kN, kO},  {kN, kWa}, {kN, kAe},
                                         {kB, kEo}, {kD, kEu},  {kG, kA},  {kNg, kO}, {kNg, kWa},
                                         {kJ, kI},  {kJ, kYeo}, {kH, kA},  {kH, kAe}};
  return std::ranges::find(kStarts, std::pair{s->lead, s->vowel}) != std::end(kStarts);
}

// The predicates made of a noun (설치하다, 설치되다, 설치시키다).
constexpr std::string_view kNounVerbs[] = {"하다", "되다", "시키다"};

bool IsPredicate(std::string_view stem) { return stem.ends_with(kPredicateEnding) && stem.size() > 3; }

// True when the syllable ends in the -아/-어 of a verb's connective form
// (들어, 남아, 알려져, 해, 와, 워, 돼).
bool IsConnective(char32_t cp) {
  const auto s = SplitSyllable(cp);
  if (!s || s->tail != 0) return false;
  constexpr int kA = 0, kAe = 1, kEo = 4, kYeo = 6, kWa = 9, kWae = 10, kWo = 14;
  return s->vowel == kA || s->vowel == kAe || s->vowel == kEo || s->vowel == kYeo || s->vowel == kWa ||
         s->vowel == kWae || s->vowel == kWo;
}

// The noun of a noun-made predicate of two syllables or more: 설치하다 ->
// 설치 (구하다 is no 구 + 하다).
std::optional<std::string_view> NounOfPredicate(std::string_view predicate) {
  for (const std::string_view verb : kNounVerbs) {
    if (!predicate.ends_with(verb)) continue;
    const std::string_view noun = predicate.substr(0, predicate.size() - verb.size());
    if (Letters(noun) >= 2) return noun;
  }
  return std::nullopt;
}

// The readings of one term as they are found, then put in order.
class Readings {
 public:
  using Chain = std::vector<std::vector<std::string>>;

  bool empty() const { return found_.empty(); }

  void Add(Rank rank, double order, Chain chain) {
    if (!chain.empty()) found_.push_back({rank, order, found_.size(), std::move(chain)});
  }

  // A noun and what stands in for it: its base before a derivational
  // suffix, then the nouns it may be made of.
  static Chain NounChain(std::string noun) {
    Chain chain;
    if (auto d = DerivationalSuffix(noun)) {
      chain.push_back({noun});
      if (d->noun)
        chain.push_back({std::string(d->base), std::string(d->suffix)});
      else
        chain.push_back({std::string(d->base)});
      return chain;
    }
    chain.push_back({noun});
    AddCompounds(noun, chain);
    return chain;
  }

  // In rank order (then the order given, then the order found), each analysis
  // once, never the term itself alone. A reading whose first analysis an
  // earlier one has is that reading: what stands in for it is added to the
  // earlier one's (들어가지: hunspell-ko's 들어가다, then the attached
  // 들다 + 가다 in its place).
  std::vector<Analysis> Take(std::string_view term) {
    std::ranges::stable_sort(found_, [](const Found& a, const Found& b) {
      return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    std::vector<Chain> kept;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const auto find = [&](const std::vector<std::string>& words) {
      for (std::size_t r = 0; r < kept.size(); ++r)
        if (std::ranges::find(kept[r], words) != kept[r].end()) return r;
      return kNone;
    };
    for (Found& f : found_) {
      std::size_t into = kNone;
      for (std::size_t i = 0; i < f.chain.size(); ++i) {
        std::vector<std::string>& words = f.chain[i];
        if (words.size() == 1 && words[0] == term) continue;
        if (const std::size_t had = find(words); had != kNone) {
          if (i == 0) into = had;
          continue;
        }
        if (into == kNone) {
          into = kept.size();
          kept.emplace_back();
        }
        kept[into].push_back(std::move(words));
      }
    }
    std::vector<Analysis> out;
    for (std::size_t r = 0; r < kept.size(); ++r)
      for (std::vector<std::string>& words : kept[r]) out.push_back({std::move(words), r});
    return out;
  }

 private:
  struct Found {
    Rank rank;
    double order;
    std::size_t seq;
    Chain chain;
  };

  // Two nouns of two syllables or more each, the most even split first.
  static void AddCompounds(const std::string& noun, Chain& chain) {
    const std::vector<std::size_t> at = CodePointStarts(noun);
    const std::size_t n = at.size() - 1;
    if (n < 4 || n > kMaxCompound) return;
    for (std::size_t i = 0; i < n; ++i) {
      if (!SplitSyllable(utf8::DecodeAt(noun, at[i]).cp)) return;  // Hangul nouns only
    }
    std::vector<std::size_t> cuts;
    for (std::size_t k = 2; k + 2 <= n; ++k) cuts.push_back(k);
    std::ranges::stable_sort(cuts, {}, [&](std::size_t k) { return k * 2 > n ? k * 2 - n : n - k * 2; });
    if (cuts.size() > kMaxSplits) cuts.resize(kMaxSplits);
    for (const std::size_t k : cuts) chain.push_back({noun.substr(0, at[k]), noun.substr(at[k])});
  }

  std::vector<Found> found_;
};

class Korean : public LanguageForms {
 public:
  explicit Korean(std::unique_ptr<HunspellDictionary> ko) : ko_(std::move(ko)) {}

  std::vector<Analysis> Analyses(std::string_view term) const override {
    Readings readings;
    std::vector<HunspellDictionary::Reading> whole = ko_->Readings(term);
    // 쓰는, 주는: 쓰다 and 주다 before 쓸다 and 줄다, whose ㄹ the ending
    // drops; the plain stem is the far more common reading.
    std::ranges::stable_sort(whole, {}, [&](const HunspellDictionary::Reading& r) {
      return std::ranges::any_of(
          whole, [&](const HunspellDictionary::Reading& o) { return DropsRieul(r.stem, o.stem); });
    });
    bool has_predicate = false;
    double order = 0;
    for (const HunspellDictionary::Reading& r : whole) {
      if (IsCompound(r)) continue;
      if (IsPredicate(r.stem)) {
        has_predicate = true;
        readings.Add(kWhole, order++, PredicateChain(r.stem));
      } else if (r.stem.size() < term.size() && term.starts_with(r.stem) &&
                 IsNounTail(term.substr(r.stem.size()), LastCodePoint(r.stem))) {
        // A noun and its particles, in hunspell-ko's order among the
        // predicates unless its particle says otherwise.
        const Rank rank = NounRank(r.stem, term.substr(r.stem.size()), kWhole);
        readings.Add(rank, rank == kWhole ? order++ : NounOrder(r.stem), Readings::NounChain(r.stem));
      }
    }
    if (!has_predicate)
      if (auto honorific = HonorificPredicate(term)) readings.Add(kWhole, order++, {{*honorific}});
    AddNouns(term, readings);
    AddSplits(term, readings);
    // A term that is nothing else may be a noun of its own: its base before a
    // suffix, or its parts (설치프로그램, 키보드용, 허가서).
    if (readings.empty() && Letters(term) >= 2)
      readings.Add(kWords, 0, Readings::NounChain(std::string(term)));
    return readings.Take(term);
  }

 private:
  // True when `stem` is `other` with ㄹ added to the syllable before 다
  // (쓸다, 쓰다).
  static bool DropsRieul(std::string_view stem, std::string_view other) {
    if (stem.size() != other.size() || stem.size() < 6 || !stem.ends_with(kPredicateEnding) ||
        !other.ends_with(kPredicateEnding))
      return false;
    const std::size_t at = stem.size() - 6;
    if (stem.substr(0, at) != other.substr(0, at)) return false;
    const auto a = SplitSyllable(utf8::DecodeAt(stem, at).cp);
    const auto b = SplitSyllable(utf8::DecodeAt(other, at).cp);
    return a && b && a->lead == b->lead && a->vowel == b->vowel && a->tail == kTailRieul && b->tail == 0;
  }

  // A reading made of several parts of hunspell-ko's compounding.
  static bool IsCompound(const HunspellDictionary::Reading& r) {
    return std::ranges::any_of(r.fields, [](const std::string& f) { return f.starts_with("pa:"); });
  }

  // A predicate, then the noun it is made of (설치하다 -> 설치).
  static Readings::Chain PredicateChain(std::string predicate) {
    Readings::Chain chain{{predicate}};
    if (auto noun = NounOfPredicate(predicate)) chain.push_back({std::string(*noun)});
    return chain;
  }

  // The nouns that the term is with its particles or copula.
  static void AddNouns(std::string_view term, Readings& readings) {
    if (auto pronoun = ContractedPronoun(term)) readings.Add(kPronoun, 0, {{*pronoun}});
    // 겁니다, 뭔지: after the nouns whose copula is whole (정품인지 is
    // 정품 + 인지 before 정품이 + ㄴ지).
    if (auto noun = ContractedCopulaNoun(term))
      readings.Add(NounRank(*noun, "다", kNoun), 1.5, Readings::NounChain(*noun));
    const std::vector<std::size_t> at = CodePointStarts(term);
    const std::size_t n = at.size() - 1;
    for (std::size_t k = n; k-- > 1 && n - k <= kMaxTail;) {
      const std::string_view head = term.substr(0, at[k]);
      const std::string_view rest = term.substr(at[k]);
      // 으로 whole: 집으로 is no 집으 + 로.
      if (rest.starts_with("로") && head.ends_with("으")) continue;
      if (IsNounTail(rest, LastCodePoint(head)) || IsPlaceTail(head, rest))
        AddNoun(std::string(head), rest, readings);
    }
  }

  static void AddNoun(std::string noun, std::string_view rest, Readings& readings) {
    const Rank rank = NounRank(noun, rest, kNoun);
    const double order = NounOrder(noun);
    readings.Add(rank, order, Readings::NounChain(std::move(noun)));
  }

  // The longer noun first: 스톨만이 is 스톨만 + 이 before 스톨 + 만이.
  static double NounOrder(std::string_view noun) { return 1.0 - static_cast<double>(noun.size()) / 1024; }

  // The rank of a noun followed by `rest` (its particles or copula).
  static Rank NounRank(std::string_view noun, std::string_view rest, Rank otherwise) {
    // What only follows nouns: the predicates' endings -는, -은, -도 (-어도),
    // -야 (-어야), -나 and -와 (도와: 돕다) are left out.
    static constexpr std::string_view kCases[] = {"을",   "를",   "이",   "가",   "에",   "의",
                                                  "으로", "로",   "과",   "까지", "부터", "처럼",
                                                  "마다", "한테", "께서", "에게"};
    if (IsPronoun(noun)) return kPronoun;
    if (noun == "거" && !rest.empty()) return kCaseNoun;  // 거다, 겁니다: 것 and the copula
    if (std::ranges::any_of(kCases, [&](std::string_view c) { return rest.starts_with(c); }))
      return kCaseNoun;
    return Letters(noun) >= 2 ? otherwise : kShortNoun;
  }

  // 어디서, 여기서: the 서 of 에서 after the place pronouns.
  static bool IsPlaceTail(std::string_view head, std::string_view rest) {
    static constexpr std::string_view kPlaces[] = {"어디", "여기", "거기", "저기"};
    if (std::ranges::find(kPlaces, head) == std::end(kPlaces) || !rest.starts_with("서")) return false;
    return rest == "서" || IsNounTail(rest.substr(3), LastCodePoint("서"));
  }

  // The readings of the term cut in two, a predicate after the cut: a noun
  // made a verb, an auxiliary after a verb, a noun and its particle before a
  // predicate.
  void AddSplits(std::string_view term, Readings& readings) const {
    const std::vector<std::size_t> at = CodePointStarts(term);
    const std::size_t n = at.size() - 1;
    for (std::size_t k = n; k-- > 1 && n - k <= kMaxTail;) {
      const std::string_view head = term.substr(0, at[k]);
      const std::string_view tail = term.substr(at[k]);
      // Only the cuts one of the readings below may take cost a call.
      const bool noun_verb =
          Letters(head) >= 2 &&
          std::ranges::any_of(kNounVerbs, [&](std::string_view verb) { return StartsWithVerb(tail, verb); });
      // 가 and 와 alone are the particles far more often than 가다 and 오다.
      const bool auxiliary =
          IsConnective(LastCodePoint(head)) && StartsLikeAuxiliary(tail) && tail != "가" && tail != "와";
      const bool words = Letters(tail) >= 2 && EndsInCase(head);
      if (!noun_verb && !auxiliary && !words) continue;
      std::vector<std::string> tail_stems;
      for (std::string& s : ko_->Stems(tail))
        if (IsPredicate(s)) tail_stems.push_back(std::move(s));
      if (tail_stems.empty()) continue;
      const double order = 1.0 - static_cast<double>(head.size()) / 1024;
      if (noun_verb) AddNounVerb(head, tail, tail_stems, order, readings);
      if (auxiliary) AddAuxiliary(head, tail_stems, order, readings);
      if (words) AddWords(head, tail_stems, order, readings);
    }
  }

  // 업그레이드하려면 -> 업그레이드하다, then 업그레이드.
  static void AddNounVerb(std::string_view head, std::string_view tail, const std::vector<std::string>& stems,
                          double order, Readings& readings) {
    if (Letters(head) < 2) return;
    for (const std::string_view verb : kNounVerbs) {
      if (std::ranges::find(stems, verb) == stems.end() || !StartsWithVerb(tail, verb)) continue;
      std::string predicate(head);
      predicate.append(verb);
      readings.Add(kDerivedPredicate, order, {{predicate}, {std::string(head)}});
    }
  }

  // True when `tail` begins with a form of the noun-made verb: 하, 해, 했,
  // 할 ... of 하다; 되, 돼, 됐 ... of 되다; 시키, 시켜, 시켰 of 시키다.
  static bool StartsWithVerb(std::string_view tail, std::string_view verb) {
    if (verb == "시키다")
      return tail.starts_with("시키") || tail.starts_with("시켜") || tail.starts_with("시켰");
    const auto s = SplitSyllable(utf8::DecodeAt(tail, 0).cp);
    if (!s) return false;
    constexpr int kHieut = 18, kDigeut = 3, kA = 0, kAe = 1, kWae = 10, kOe = 11;
    if (verb == "하다") return s->lead == kHieut && (s->vowel == kA || s->vowel == kAe);
    return s->lead == kDigeut && (s->vowel == kOe || s->vowel == kWae);
  }

  // 들어있는 -> 들어있다, then 들다 + 있다; 만들어진 -> 만들어지다, then 만들다.
  void AddAuxiliary(std::string_view head, const std::vector<std::string>& stems, double order,
                    Readings& readings) const {
    if (!IsConnective(LastCodePoint(head))) return;
    std::vector<std::string> verbs = VerbsOf(head);
    if (verbs.empty()) return;
    for (const Auxiliary& aux : kAuxiliaries) {
      if (std::ranges::find(stems, aux.lemma) == stems.end()) continue;
      // -어하다 after an adjective's form of two syllables or more: 가하다
      // is no 가다 + -어하다.
      if (aux.lemma == "하다" && Letters(head) < 2) continue;
      std::string joined(head);
      joined.append(aux.lemma);
      Readings::Chain chain{{joined}};
      // The verbs of the head in hunspell-ko's order (들어: 들다, then 듣다).
      for (const std::string& verb : verbs) {
        if (aux.part)
          chain.push_back({verb, std::string(aux.lemma)});
        else
          for (std::vector<std::string>& c : PredicateChain(verb)) chain.push_back(std::move(c));
      }
      readings.Add(kDerivedPredicate, order, std::move(chain));
    }
  }

  // The verbs whose -아/-어 form `head` is: hunspell-ko's, else a noun's
  // 해/돼 (커밋해 -> 커밋하다).
  std::vector<std::string> VerbsOf(std::string_view head) const {
    std::vector<std::string> verbs;
    for (std::string& s : ko_->Stems(head))
      if (IsPredicate(s)) verbs.push_back(std::move(s));
    if (verbs.empty() && Letters(head) >= 3) {
      const std::string_view noun = head.substr(0, head.size() - 3);
      if (head.ends_with("해")) verbs.push_back(std::string(noun) + "하다");
      if (head.ends_with("돼")) verbs.push_back(std::string(noun) + "되다");
    }
    return verbs;
  }

  // The case particles a noun keeps before a predicate written on to it.
  static constexpr std::string_view kCases[] = {"을", "를", "이", "가", "에", "에서", "으로", "로", "도"};

  static bool EndsInCase(std::string_view head) {
    return std::ranges::any_of(
        kCases, [&](std::string_view p) { return head.size() > p.size() && head.ends_with(p); });
  }

  // 예를들어 -> 예 + 들다: a noun and its case particle, then a predicate
  // written in two syllables or more, without the space between.
  static void AddWords(std::string_view head, const std::vector<std::string>& stems, double order,
                       Readings& readings) {
    for (const std::string_view particle : kCases) {
      if (!head.ends_with(particle) || head.size() == particle.size()) continue;
      const std::string_view noun = head.substr(0, head.size() - particle.size());
      if (!IsNounTail(particle, LastCodePoint(noun))) continue;
      for (const std::string& stem : stems) readings.Add(kWords, order, {{std::string(noun), stem}});
    }
  }

  // 계세요 -> 계시다, 주무세요 -> 주무시다: hunspell-ko reads -세요 after
  // the verbs whose stem ends in 시 as a noun and a copula (계, 주무). The
  // verb counts when hunspell-ko knows it as a word of its own.
  std::optional<std::string> HonorificPredicate(std::string_view term) const {
    static constexpr std::string_view kPolite = "세요";
    if (!term.ends_with(kPolite) || term.size() == kPolite.size()) return std::nullopt;
    std::string verb(term.substr(0, term.size() - kPolite.size()));
    verb.append("시다");
    const std::vector<std::string> stems = ko_->Stems(verb);
    if (std::ranges::find(stems, verb) == stems.end()) return std::nullopt;
    return verb;
  }

  std::unique_ptr<HunspellDictionary> ko_;
};

}  // namespace

std::unique_ptr<LanguageForms> LoadKorean(const DataPaths& paths) {
  auto ko = HunspellDictionary::Open(paths.hunspell_dir, "ko", paths.cache_dir);
  if (!ko) return nullptr;
  return std::make_unique<Korean>(std::move(ko));
}

}  // namespace quillix::forms
