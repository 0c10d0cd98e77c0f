// English base forms the way WordNet's morphy finds them: the exception
// lists (noun.exc, verb.exc, adj.exc, adv.exc: "ran run", "geese goose")
// name the irregular forms; otherwise the detachment rules of each part of
// speech ("-ies" -> "-y", "-ing" -> "-e" or nothing, "-er" -> nothing)
// propose bases, and a base counts only where WordNet's index of that part of
// speech (index.noun, index.verb, index.adj) lists it. Where a rule leaves a
// doubled final consonant that is no word ("runn", "stopp", "bigg") the
// single consonant is tried.
//
// The files are compiled once into an index (the lemmas of each part of
// speech with their uses, the exceptions), kept in the cache directory and
// matched to the files by path, size and time; a lookup reads the few
// blocks of it that it needs (forms/sorted_table.h) instead of 6 MB of
// text. A damaged index is built anew. Calls take a lock of the object's
// own, so concurrent calls are safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::forms {

// Bases shorter than this that a rule of detachment reaches are abbreviations
// or letters, not what an inflected word came from (was -> wa, its -> it).
inline constexpr std::size_t kMinRuleBase = 3;

class WordNet {
 public:
  // The files of `dir` that exist; nothing when none of them does. The
  // index is kept in `cache_dir` (none: built in memory for this process).
  static std::unique_ptr<WordNet> Load(const std::string& dir, const std::string& cache_dir = {});
  ~WordNet();

  // The base forms of `word` (lower case; words apart by spaces): its
  // exceptions in the lists' order, then the rules' bases, the more often
  // WordNet's tagged texts use a base the earlier. Without `word` itself.
  std::vector<std::string> BaseForms(std::string_view word) const;

  // True when `word` is a lemma of any part of speech.
  bool IsLemma(std::string_view word) const;

  enum Pos { kNoun, kVerb, kAdj, kAdv, kPosCount };

 private:
  struct Index;
  explicit WordNet(std::unique_ptr<Index> index, std::string dir, std::string cache_dir);
  // How often WordNet's tagged texts use `lemma` of `pos`; nothing when it
  // is no lemma of it. Under the lock.
  std::optional<std::uint64_t> Uses(int pos, std::string_view lemma) const;
  // The bases the exception list of `pos` gives `form` (none: not on it).
  std::vector<std::string> Exceptions(int pos, std::string_view form) const;
  // After a lookup: an index found damaged is built anew in memory (else
  // the blocks read are trimmed).
  void Recover() const;
  std::vector<std::string> BaseFormsOf(std::string_view word) const;

  const std::string dir_;
  const std::string cache_dir_;
  mutable std::mutex mu_;
  mutable std::unique_ptr<Index> index_;
};

}  // namespace quillix::forms
