// Korean: hunspell-ko's stems (사전을 -> 사전, 먹었다 -> 먹다, 아름다운 ->
// 아름답다), put in a better order, and one form hunspell-ko misses.
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "forms/hunspell_stems.h"
#include "forms/languages.h"

namespace quillix::forms {

namespace {

constexpr std::string_view kPredicateEnding = "다";

// The case and other particles that follow a noun (with or without a final
// consonant); 와 is left out, for ㅂ-irregular 도와 and 고와 end in it.
constexpr std::string_view kParticles[] = {"이",   "가",   "을",   "를",   "은",   "는",   "에",   "에서",
                                           "에게", "께",   "께서", "한테", "으로", "로",   "의",   "도",
                                           "과",   "만",   "까지", "부터", "처럼", "보다", "하고", "이랑",
                                           "랑",   "이나", "나",   "마다", "조차", "밖에", "뿐"};

// The personal pronouns, and the forms 나, 너 and 저 take before 가.
constexpr std::string_view kPronouns[] = {"나", "너", "저", "우리", "너희", "저희"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPronounsBeforeGa = {
    {{"내", "나"}, {"네", "너"}, {"제", "저"}}};

// True when `rest` is one or more particles one after another
// (학교에서는: 에서 + 는).
bool IsParticles(std::string_view rest) {
  if (rest.empty()) return false;
  std::array<bool, 257> reachable{};  // terms are at most 256 bytes
  if (rest.size() >= reachable.size()) return false;
  reachable[0] = true;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!reachable[i]) continue;
    for (const std::string_view p : kParticles)
      if (rest.substr(i).starts_with(p)) reachable[i + p.size()] = true;
  }
  return reachable[rest.size()];
}

bool IsPronounReading(std::string_view term, std::string_view stem) {
  if (std::ranges::find(kPronouns, stem) == std::end(kPronouns)) return false;
  if (term.starts_with(stem) && IsParticles(term.substr(stem.size()))) return true;
  for (const auto& [before_ga, pronoun] : kPronounsBeforeGa)
    if (stem == pronoun && term.starts_with(before_ga) && term.substr(before_ga.size()).starts_with("가") &&
        IsParticles(term.substr(before_ga.size())))
      return true;
  return false;
}

// How likely a reading of a term is, the most likely first.
enum Rank {
  kPronoun,    // a pronoun and its particles: 나는 -> 나 (before 날다, 나다)
  kPlain,      // a verb or adjective, or a noun and its particles
  kOtherNoun,  // a noun reached some other way, such as through a contracted
               // copula or particle: 가세요 -> 가세, 하셨다 -> 하, 사전 -> 사저
};

Rank RankOf(std::string_view term, std::string_view stem) {
  if (IsPronounReading(term, stem)) return kPronoun;
  if (stem.ends_with(kPredicateEnding)) return kPlain;
  if (term.starts_with(stem) && IsParticles(term.substr(stem.size()))) return kPlain;
  return kOtherNoun;
}

class Korean : public LanguageForms {
 public:
  explicit Korean(std::unique_ptr<HunspellDictionary> ko) : ko_(std::move(ko)) {}

  std::vector<std::string> Of(std::string_view term) const override {
    std::vector<std::string> stems = ko_->Stems(term);
    // A word in its own right keeps the readings of the first two ranks:
    // 사전 is no contracted 사저는.
    if (std::erase(stems, term) > 0)
      std::erase_if(stems, [&](const std::string& s) { return RankOf(term, s) == kOtherNoun; });
    const bool has_predicate =
        std::ranges::any_of(stems, [](const std::string& s) { return s.ends_with(kPredicateEnding); });
    if (!has_predicate)
      if (auto honorific = HonorificPredicate(term)) stems.insert(stems.begin(), std::move(*honorific));
    std::ranges::stable_sort(stems, {}, [&](const std::string& s) { return RankOf(term, s); });
    return stems;
  }

 private:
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
