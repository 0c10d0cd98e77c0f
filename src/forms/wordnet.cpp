#include "forms/wordnet.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <span>

namespace quillix::forms {

namespace {

// The data files of wordnet-base are a few megabytes; a file far larger than
// that is not one of them and is left unread.
constexpr std::size_t kMaxFileBytes = 64 << 20;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::size_t>(size) > kMaxFileBytes) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return std::nullopt;
  return text;
}

// Calls f(line) for each line of text, without its end of line.
template <class F>
void ForEachLine(std::string_view text, F f) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    f(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The first space-separated field of line, and the rest after the space.
std::string_view FirstField(std::string_view line, std::string_view* rest = nullptr) {
  const std::size_t end = std::min(line.find(' '), line.size());
  if (rest) *rest = line.substr(std::min(end + 1, line.size()));
  return line.substr(0, end);
}

struct Rule {
  std::string_view suffix;
  std::string_view ending;
};

// Morphy's detachment rules, in its order, for each part of speech (adverbs
// have their exception list only).
constexpr Rule kNounRules[] = {{"s", ""},      {"ses", "s"},   {"xes", "x"},   {"zes", "z"},
                               {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
constexpr Rule kVerbRules[] = {{"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
                               {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
constexpr Rule kAdjRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

std::span<const Rule> RulesOf(WordNet::Pos pos) {
  switch (pos) {
    case WordNet::kNoun:
      return kNounRules;
    case WordNet::kVerb:
      return kVerbRules;
    case WordNet::kAdj:
      return kAdjRules;
    default:
      return {};
  }
}

// "runn" -> "run": a rule that takes off -ed, -ing, -er or -est leaves the
// consonant the inflection doubled.
bool EndsInDoubledConsonant(std::string_view s) {
  if (s.size() < 3 || s[s.size() - 1] != s[s.size() - 2]) return false;
  const char c = s.back();
  return c >= 'a' && c <= 'z' && std::string_view("aeiouwxy").find(c) == std::string_view::npos;
}

bool Undoubles(const Rule& rule) {
  return rule.ending.empty() &&
         (rule.suffix == "ed" || rule.suffix == "ing" || rule.suffix == "er" || rule.suffix == "est");
}

// WordNet joins the words of a lemma with '_'.
std::string ToLemma(std::string_view word) {
  std::string s(word);
  std::ranges::replace(s, ' ', '_');
  return s;
}
std::string FromLemma(std::string_view lemma) {
  std::string s(lemma);
  std::ranges::replace(s, '_', ' ');
  return s;
}

}  // namespace

std::ptrdiff_t WordNet::Lemmas::Find(std::string_view lemma) const {
  std::size_t lo = 0;
  std::size_t hi = ends.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const int c = At(mid).compare(lemma);
    if (c == 0) return static_cast<std::ptrdiff_t>(mid);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

std::string_view WordNet::Lemmas::At(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : ends[i - 1];
  return std::string_view(text).substr(begin, ends[i] - begin);
}

std::unique_ptr<WordNet> WordNet::Load(const std::string& dir) {
  static constexpr std::string_view kNames[kPosCount] = {"noun", "verb", "adj", "adv"};
  auto wn = std::make_unique<WordNet>();
  bool any = false;
  for (int p = 0; p < kPosCount; ++p) {
    PartOfSpeech& pos = wn->pos_[p];
    if (const auto index = ReadFile(dir + "/index." + std::string(kNames[p]))) {
      any = true;
      std::vector<std::string_view> lemmas;
      ForEachLine(*index, [&](std::string_view line) {
        // The licence at the top of the file is indented.
        if (!line.empty() && line[0] != ' ') lemmas.push_back(FirstField(line));
      });
      if (!std::ranges::is_sorted(lemmas)) std::ranges::sort(lemmas);
      const auto [first, last] = std::ranges::unique(lemmas);
      lemmas.erase(first, last);
      for (const std::string_view lemma : lemmas) {
        pos.lemmas.text.append(lemma);
        pos.lemmas.ends.push_back(static_cast<std::uint32_t>(pos.lemmas.text.size()));
      }
      pos.lemmas.uses.assign(lemmas.size(), 0);
    }
    if (const auto exc = ReadFile(dir + "/" + std::string(kNames[p]) + ".exc")) {
      any = true;
      ForEachLine(*exc, [&](std::string_view line) {
        std::string_view rest;
        const std::string_view form = FirstField(line, &rest);
        if (form.empty() || rest.empty()) return;
        auto& bases = pos.exceptions[std::string(form)];
        while (!rest.empty()) {
          const std::string_view base = FirstField(rest, &rest);
          if (!base.empty()) bases.emplace_back(base);
        }
      });
    }
  }
  if (!any) return nullptr;
  // "hope%2:37:00:: 1 120": a sense of the verb "hope", used 120 times. The
  // digit after '%' is the part of speech (5: a satellite adjective).
  if (const auto counts = ReadFile(dir + "/cntlist.rev")) {
    ForEachLine(*counts, [&](std::string_view line) {
      std::string_view rest;
      const std::string_view key = FirstField(line, &rest);
      const std::size_t percent = key.find('%');
      if (percent == std::string_view::npos || percent + 1 >= key.size()) return;
      static constexpr int kPosOfDigit[] = {-1, kNoun, kVerb, kAdj, kAdv, kAdj};
      const int digit = key[percent + 1] - '0';
      if (digit < 1 || digit > 5) return;
      FirstField(rest, &rest);  // the sense number
      std::uint32_t uses = 0;
      for (const char c : FirstField(rest)) {
        if (c < '0' || c > '9' || uses > 100'000'000) return;
        uses = uses * 10 + static_cast<std::uint32_t>(c - '0');
      }
      Lemmas& lemmas = wn->pos_[kPosOfDigit[digit]].lemmas;
      const std::ptrdiff_t i = lemmas.Find(key.substr(0, percent));
      if (i >= 0) lemmas.uses[static_cast<std::size_t>(i)] += uses;
    });
  }
  return wn;
}

std::vector<std::string> WordNet::BaseForms(std::string_view word) const {
  const std::string lemma = ToLemma(word);
  std::vector<std::string> out;
  auto add = [&](std::string_view base) {
    std::string form = FromLemma(base);
    if (form != word && std::ranges::find(out, form) == out.end()) out.push_back(std::move(form));
  };
  for (const PartOfSpeech& pos : pos_)
    if (const auto it = pos.exceptions.find(lemma); it != pos.exceptions.end())
      for (const std::string& base : it->second) add(base);

  // The rules' bases with their uses, summed over the parts of speech.
  std::vector<std::pair<std::string, std::uint64_t>> found;
  auto found_base = [&](const Lemmas& lemmas, std::string_view base) {
    if (base.size() < kMinRuleBase) return false;
    const std::ptrdiff_t i = lemmas.Find(base);
    if (i < 0) return false;
    const std::uint64_t uses = lemmas.uses[static_cast<std::size_t>(i)];
    const auto it = std::ranges::find(found, base, &std::pair<std::string, std::uint64_t>::first);
    if (it == found.end())
      found.emplace_back(base, uses);
    else
      it->second += uses;
    return true;
  };
  for (int p = 0; p < kPosCount; ++p) {
    const PartOfSpeech& pos = pos_[p];
    // A form on the exception list of a part of speech has its bases there.
    if (pos.exceptions.contains(lemma)) continue;
    if (p == kNoun && (lemma.size() <= 2 || lemma.ends_with("ss"))) continue;
    for (const Rule& rule : RulesOf(static_cast<Pos>(p))) {
      if (lemma.size() <= rule.suffix.size() || !lemma.ends_with(rule.suffix)) continue;
      std::string base = lemma.substr(0, lemma.size() - rule.suffix.size());
      base.append(rule.ending);
      if (!found_base(pos.lemmas, base) && Undoubles(rule) && EndsInDoubledConsonant(base)) {
        base.pop_back();
        found_base(pos.lemmas, base);
      }
    }
  }
  std::ranges::stable_sort(found, std::ranges::greater{}, &std::pair<std::string, std::uint64_t>::second);
  for (const auto& [base, uses] : found) add(base);
  return out;
}

bool WordNet::IsLemma(std::string_view word) const {
  const std::string lemma = ToLemma(word);
  return std::ranges::any_of(pos_, [&](const PartOfSpeech& pos) { return pos.lemmas.Find(lemma) >= 0; });
}

}  // namespace quillix::forms
