// English: WordNet's base forms (ran -> run, dictionaries -> dictionary,
// running -> run), and hunspell-en-us's stems for the words WordNet does not
// know (emails -> email, blogs -> blog). A possessive's word comes first
// (children's -> children, child).
#include <algorithm>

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

class English : public LanguageForms {
 public:
  English(std::unique_ptr<WordNet> wordnet, std::unique_ptr<HunspellDictionary> en_us)
      : wordnet_(std::move(wordnet)), en_us_(std::move(en_us)) {}

  std::vector<std::string> Of(std::string_view term) const override {
    std::vector<std::string> out;
    auto add = [&](std::string form) {
      if (form != term && std::ranges::find(out, form) == out.end()) out.push_back(std::move(form));
    };
    std::string_view word = PossessiveOf(term);
    if (word.empty())
      word = term;
    else
      add(std::string(word));
    for (std::string& form : BaseForms(word)) add(std::move(form));
    return out;
  }

 private:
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
  auto wordnet = WordNet::Load(paths.wordnet_dir);
  auto en_us = HunspellDictionary::Open(paths.hunspell_dir, "en_US", paths.cache_dir);
  if (!wordnet && !en_us) return nullptr;
  return std::make_unique<English>(std::move(wordnet), std::move(en_us));
}

}  // namespace quillix::forms
