// English base forms the way WordNet's morphy finds them: the exception
// lists (noun.exc, verb.exc, adj.exc, adv.exc: "ran run", "geese goose")
// name the irregular forms; otherwise the detachment rules of each part of
// speech ("-ies" -> "-y", "-ing" -> "-e" or nothing, "-er" -> nothing)
// propose bases, and a base counts only where WordNet's index of that part of
// speech (index.noun, index.verb, index.adj) lists it. Where a rule leaves a
// doubled final consonant that is no word ("runn", "stopp", "bigg") the
// single consonant is tried. The data are read once and then only read, so
// concurrent calls are safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillix::forms {

// Bases shorter than this that a rule of detachment reaches are abbreviations
// or letters, not what an inflected word came from (was -> wa, its -> it).
inline constexpr std::size_t kMinRuleBase = 3;

class WordNet {
 public:
  // The files of `dir` that exist; nothing when none of them does.
  static std::unique_ptr<WordNet> Load(const std::string& dir);

  // The base forms of `word` (lower case; words apart by spaces): its
  // exceptions in the lists' order, then the rules' bases, the more often
  // WordNet's tagged texts use a base the earlier. Without `word` itself.
  std::vector<std::string> BaseForms(std::string_view word) const;

  // True when `word` is a lemma of any part of speech.
  bool IsLemma(std::string_view word) const;

  enum Pos { kNoun, kVerb, kAdj, kAdv, kPosCount };

 private:
  // The lemmas of one index file, sorted, with how often the tagged texts
  // use each (the counts of cntlist.rev).
  struct Lemmas {
    std::string text;                 // the lemmas one after another
    std::vector<std::uint32_t> ends;  // end of lemma i in text
    std::vector<std::uint32_t> uses;
    // The lemma's position, or -1.
    std::ptrdiff_t Find(std::string_view lemma) const;
    std::string_view At(std::size_t i) const;
  };
  struct PartOfSpeech {
    Lemmas lemmas;
    std::unordered_map<std::string, std::vector<std::string>> exceptions;
  };

  std::array<PartOfSpeech, kPosCount> pos_;
};

}  // namespace quillix::forms
