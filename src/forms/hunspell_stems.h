// One hunspell dictionary (an .aff and .dic pair). A UTF-8 dictionary is
// read through its index (forms/hunspell_index.h): each call hands
// libhunspell the slice of the files that bears on its word, so that
// opening the dictionary costs a mapping of the files and an index read
// from the cache instead of parsing 14 MB. Other dictionaries are loaded
// whole. libhunspell keeps process-wide tables and scratch state, so its
// calls take a process-wide lock. Words go in and come out as UTF-8
// whatever the dictionary's own encoding (the SET line of its .aff); what
// comes out is in NFC.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Hunspell;

namespace quillix::forms {

class HunspellIndex;

class HunspellDictionary {
 public:
  // `dir`/`name`.aff and `dir`/`name`.dic; nothing when either is missing,
  // or when the dictionary's encoding has no converter. The index is kept
  // in `cache_dir` (none: built in memory for this process).
  static std::unique_ptr<HunspellDictionary> Open(const std::string& dir, std::string_view name,
                                                  const std::string& cache_dir = {});
  ~HunspellDictionary();
  HunspellDictionary(const HunspellDictionary&) = delete;
  HunspellDictionary& operator=(const HunspellDictionary&) = delete;

  // The stems hunspell finds for `word`, in its order, distinct; none for a
  // word it does not know.
  std::vector<std::string> Stems(std::string_view word) const;

  // One reading of a word: its stem and the other fields of hunspell's
  // analysis ("fl:S" for the affix of flag S, or a prefix's text).
  struct Reading {
    std::string stem;
    std::vector<std::string> fields;
  };
  std::vector<Reading> Readings(std::string_view word) const;

 private:
  class Converter;
  HunspellDictionary(std::string aff, std::string dic);
  // The hunspell object for `word` (in the dictionary's encoding): one over
  // the word's slice, or the whole dictionary's. Null when none can be had.
  // Called under the lock.
  std::unique_ptr<Hunspell, void (*)(Hunspell*)> For(const std::string& word) const;
  // Stems and Readings, not remembered; under the lock.
  std::vector<std::string> StemsOf(std::string_view word) const;
  std::vector<Reading> ReadingsOf(std::string_view word) const;
  // hunspell's analyses of `word`, through the output conversion.
  std::vector<std::string> Analyze(Hunspell& hunspell, const std::string& word) const;
  // `word` in the dictionary's encoding; false when it has no such form.
  bool ToDictionary(std::string_view word, std::string& out) const;
  // A result of hunspell in UTF-8 NFC; false when it does not convert.
  bool FromDictionary(const std::string& text, std::string& out) const;

  const std::string aff_;
  const std::string dic_;
  std::string cache_dir_;
  mutable std::unique_ptr<HunspellIndex> index_;  // null: the whole files, through hunspell_
  mutable std::unique_ptr<Hunspell> hunspell_;    // loaded on first use when there is no index
  std::unique_ptr<Converter> converter_;          // null for a UTF-8 dictionary
  // The answers given, by word (under the lock).
  mutable std::unordered_map<std::string, std::vector<std::string>> stems_memo_;
  mutable std::unordered_map<std::string, std::vector<Reading>> readings_memo_;
};

}  // namespace quillix::forms
