// English: WordNet's base forms (ran -> run, dictionaries -> dictionary,
// running -> run), and hunspell-en-us's stems for the words WordNet does not
// know (emails -> email, blogs -> blog). A possessive's word comes first
// (children's -> children, child). A contraction is its two words (don't ->
// do + not, isn't -> be + not, you're -> you + be). After the inflections,
// the bases of the common derivations, for a dictionary that lacks the
// derived word: -able (programmable -> program), -er (installer ->
// install), -ly (easily -> easy), -ness (readiness -> ready), un- and re-
// (unconfigured -> configure, rebasing -> base). Those are guesses that
// only a dictionary's headwords confirm: they come last.
#include <algorithm>
#include <functional>
#include <utility>

#include "forms/hunspell_stems.h"
#include "forms/languages.h"
#include "forms/wordnet.h"

namespace quillix::forms {

namespace {

// The hunspell-en-us flags of the inflections: plural and third person -s,
// -ed, -ing and the possessive 's. Its other affixes derive new words
// (un-, -ly, -ness, -er of agents), whose stems are no dictionary forms of
// the term.
constexpr std::string_view kInflections[] = {"fl:S", "fl:D", "fl:G", "fl:M"};

// The word of a possessive: children's -> children, boys' -> boys.
std::string_view PossessiveOf(std::string_view term) {
  for (const std::string_view mark : {"'s", "\u2019s"})
    if (term.size() > mark.size() && term.ends_with(mark)) return term.substr(0, term.size() - mark.size());
  for (const std::string_view mark : {"s'", "s\u2019"})
    if (term.size() > mark.size() && term.ends_with(mark))
      return term.substr(0, term.size() - mark.size() + 1);
  return {};
}

// The two words of a contraction: the first as written, the second's
// dictionary form.
struct Contraction {
  std::string_view ending;
  std::string_view second;
};
constexpr Contraction kContractions[] = {{"n't", "not"}, {"'re", "be"},   {"'ll", "will"}, {"'ve", "have"},
                                         {"'m", "be"},   {"'d", "would"}, {"'s", "be"}};
// The dictionary forms of the first words of contractions (won't, can't,
// doesn't, isn't, hasn't).
constexpr std::pair<std::string_view, std::string_view> kFirstWords[] = {
    {"wo", "will"}, {"ca", "can"},   {"sha", "shall"}, {"ai", "be"}, {"is", "be"},
    {"are", "be"},  {"was", "be"},   {"were", "be"},   {"am", "be"}, {"does", "do"},
    {"did", "do"},  {"has", "have"}, {"had", "have"}};
// The words before 's that make it "is" (or "us") rather than a possessive.
constexpr std::string_view kBeforeIs[] = {"it",  "that", "what", "there", "here", "who", "where",
                                          "how", "he",   "she",  "when",  "why",  "let"};

// `term` with ’ written as '.
std::string StraightQuotes(std::string_view term) {
  std::string out;
  for (std::size_t i = 0; i < term.size(); ++i) {
    if (term.substr(i).starts_with("\u2019")) {
      out.push_back('\'');
      i += 2;
    } else {
      out.push_back(term[i]);
    }
  }
  return out;
}

bool Vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The spellings a base may have before a suffix that begins with a vowel
// or y: as it stands, with a final e dropped (usable -> use), with a
// doubled consonant (programmable -> program) or y made i (reliable ->
// rely, readiness -> ready).
std::vector<std::string> BaseSpellings(std::string_view stem) {
  std::vector<std::string> out;
  if (stem.size() < kMinRuleBase) return out;
  out.emplace_back(stem);
  const char last = stem.back();
  if (last == 'i') out.push_back(std::string(stem.substr(0, stem.size() - 1)) + "y");
  if (!Vowel(last) && last != 'y') out.push_back(std::string(stem) + "e");
  if (stem.size() > kMinRuleBase && last == stem[stem.size() - 2] && !Vowel(last))
    out.emplace_back(stem.substr(0, stem.size() - 1));
  return out;
}

class English : public LanguageForms {
 public:
  English(std::unique_ptr<WordNet> wordnet, std::unique_ptr<HunspellDictionary> en_us)
      : wordnet_(std::move(wordnet)), en_us_(std::move(en_us)) {}

  std::vector<Analysis> Analyses(std::string_view term) const override {
    std::vector<Analysis> out;
    auto add = [&](std::vector<std::vector<std::string>> chain) {
      const std::size_t reading = Readings(out);
      for (std::vector<std::string>& words : chain) {
        if (words.empty() || (words.size() == 1 && words[0] == term)) continue;
        if (std::ranges::any_of(out, [&](const Analysis& a) { return a.words == words; })) continue;
        out.push_back({std::move(words), reading});
      }
    };
    const std::string straight = StraightQuotes(term);
    // it's, that's, let's: the contraction before the possessive.
    if (straight.ends_with("'s") &&
        std::ranges::find(kBeforeIs, std::string_view(straight).substr(0, straight.size() - 2)) !=
            std::end(kBeforeIs))
      AddContraction(straight, add);
    std::string_view word = PossessiveOf(straight);
    if (word.empty())
      word = straight;
    else
      add({{std::string(word)}});
    std::vector<std::string> bases = BaseForms(word);
    // The base the term spells out the most of first: installed is install +
    // ed before instal + led (WordNet lists the British spelling too).
    std::ranges::stable_sort(bases, std::greater<>(), [&](const std::string& b) {
      return std::ranges::mismatch(b, word).in1 - b.begin();
    });
    for (const std::string& form : bases) add({{form}});
    AddContraction(straight, add);
    // The derivations of the word and of its inflections' bases.
    bases.insert(bases.begin(), std::string(word));
    for (const std::string& base : bases) AddDerivations(base, add);
    return out;
  }

 private:
  // The reading the next analysis starts.
  static std::size_t Readings(const std::vector<Analysis>& out) {
    return out.empty() ? 0 : out.back().reading + 1;
  }

  template <class Add>
  void AddContraction(std::string_view term, Add& add) const {
    for (const Contraction& c : kContractions) {
      if (!term.ends_with(c.ending) || term.size() == c.ending.size()) continue;
      const std::string_view first = term.substr(0, term.size() - c.ending.size());
      std::string lemma(first);
      for (const auto& [form, base] : kFirstWords)
        if (first == form) lemma = base;
      if (term == "let's") {
        add({{"let", "us"}});
      } else {
        add({{lemma, std::string(c.second)}});
      }
      return;
    }
  }

  // The bases of `word` before a derivational suffix, the likely spelling
  // first.
  static std::vector<std::vector<std::string>> SuffixBases(std::string_view word) {
    static constexpr std::string_view kSuffixes[] = {"able", "ible", "ers", "er", "ness", "ly"};
    std::vector<std::vector<std::string>> chain;
    for (const std::string_view suffix : kSuffixes) {
      if (!word.ends_with(suffix) || word.size() < suffix.size() + kMinRuleBase) continue;
      std::string_view stem = word.substr(0, word.size() - suffix.size());
      if (suffix == "ly" && stem.ends_with("al"))
        chain.push_back({std::string(stem.substr(0, stem.size() - 2))});
      if (suffix == "ly" && stem.ends_with("b")) chain.push_back({std::string(stem) + "le"});
      for (std::string& base : BaseSpellings(stem)) chain.push_back({std::move(base)});
      break;
    }
    return chain;
  }

  // Derivations are spelling rules of English letters: a word of other
  // letters has none (undoubling would cut a UTF-8 sequence).
  template <class Add>
  void AddDerivations(std::string_view word, Add& add) const {
    if (!std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) return;
    add(SuffixBases(word));
    for (const std::string_view prefix : {"un", "re"}) {
      if (!word.starts_with(prefix) || word.size() < prefix.size() + 4) continue;
      const std::string rest(word.substr(prefix.size()));
      std::vector<std::vector<std::string>> chain{{rest}};
      for (std::string& base : BaseForms(rest)) chain.push_back({std::move(base)});
      // uninstallable -> installable, then install.
      for (std::vector<std::string>& base : SuffixBases(rest)) chain.push_back(std::move(base));
      add(std::move(chain));
    }
  }

  std::vector<std::string> BaseForms(std::string_view word) const {
    if (wordnet_) {
      std::vector<std::string> forms = wordnet_->BaseForms(word);
      if (!forms.empty() || wordnet_->IsLemma(word)) return forms;
    }
    std::vector<std::string> forms;
    if (!en_us_) return forms;
    for (HunspellDictionary::Reading& reading : en_us_->Readings(word)) {
      const bool inflection = reading.fields.size() == 1 &&
                              std::ranges::find(kInflections, reading.fields[0]) != std::end(kInflections);
      if (inflection && reading.stem.size() >= kMinRuleBase && reading.stem != word &&
          std::ranges::find(forms, reading.stem) == forms.end())
        forms.push_back(std::move(reading.stem));
    }
    return forms;
  }

  std::unique_ptr<WordNet> wordnet_;           // may be null
  std::unique_ptr<HunspellDictionary> en_us_;  // may be null
};

}  // namespace

std::unique_ptr<LanguageForms> LoadEnglish(const DataPaths& paths) {
  auto wordnet = WordNet::Load(paths.wordnet_dir, paths.cache_dir);
  auto en_us = HunspellDictionary::Open(paths.hunspell_dir, "en_US", paths.cache_dir);
  if (!wordnet && !en_us) return nullptr;
  return std::make_unique<English>(std::move(wordnet), std::move(en_us));
}

}  // namespace quillix::forms
