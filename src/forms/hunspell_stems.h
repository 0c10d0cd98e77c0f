// One hunspell dictionary (an .aff and .dic pair) behind a lock: a hunspell
// object keeps scratch state between calls and takes one call at a time.
// Words go in and come out as UTF-8 whatever the dictionary's own encoding
// (the SET line of its .aff); what comes out is in NFC.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace quillix::forms {

class HunspellDictionary {
 public:
  // `dir`/`name`.aff and `dir`/`name`.dic; nothing when either is missing,
  // or when the dictionary's encoding has no converter.
  static std::unique_ptr<HunspellDictionary> Open(const std::string& dir, std::string_view name);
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
  HunspellDictionary(std::unique_ptr<Hunspell> hunspell, std::unique_ptr<Converter> converter);
  // `word` in the dictionary's encoding; false when it has no such form.
  bool ToDictionary(std::string_view word, std::string& out) const;
  // A result of hunspell in UTF-8 NFC; false when it does not convert.
  bool FromDictionary(const std::string& text, std::string& out) const;

  mutable std::mutex mu_;
  std::unique_ptr<Hunspell> hunspell_;
  std::unique_ptr<Converter> converter_;  // null for a UTF-8 dictionary
};

}  // namespace quillix::forms
