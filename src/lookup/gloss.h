// A gloss: the words of a text, each with its dictionary form(s) and its
// best entry, through the one lookup path (Find, with dictionary forms).
// A word that repeats is looked up once (while the cache holds it).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "forms/forms.h"
#include "lookup/hit.h"

namespace quillix::lookup {

struct GlossRequest {
  std::string group;
  std::string source_prefix;            // trimmed; empty = no filter
  const forms::Forms* forms = nullptr;  // null: the words as written only
  forms::Wait forms_wait = forms::Wait::kLoad;
};

// What one word found: its best entry, and the dictionary forms whose
// entry it is when the word as written has none.
struct WordGloss {
  std::vector<std::string> forms;  // empty when the word itself is a headword (or nothing was found)
  std::vector<Hit> hits;           // the best entry, or none
};

struct GlossWord {
  std::string surface;                     // as written in the text
  std::shared_ptr<const WordGloss> gloss;  // shared by every occurrence
};

// Whether the gloss of `word` found an entry.
inline bool FoundEntry(const GlossWord& word) { return !word.gloss->hits.empty(); }

class Glosser {
 public:
  // `store` and the request's forms must outlive the Glosser.
  Glosser(const db::Store& store, GlossRequest request) : store_(store), request_(std::move(request)) {}

  // The gloss of one word (a word of SplitWords).
  Result<std::shared_ptr<const WordGloss>> Look(const Context& ctx, std::string_view word);

  // The glosses of words, in order.
  Result<std::vector<GlossWord>> LookAll(const Context& ctx, const std::vector<std::string_view>& words);

  std::size_t lookups() const { return lookups_; }

 private:
  // Distinct words kept; past it the cache starts over (memory stays
  // bounded whatever the text).
  static constexpr std::size_t kCacheWords = 1 << 16;

  const db::Store& store_;
  const GlossRequest request_;
  std::unordered_map<std::string, std::shared_ptr<const WordGloss>> cache_;
  std::size_t lookups_ = 0;
};

// The most text the servers gloss in one request or tool call.
inline constexpr std::size_t kGlossTextLimit = 64 * 1024;

// The words of a whole text (held in memory: servers, a line typed) and
// their glosses, in text order; bytes that are not UTF-8 separate words.
Result<std::vector<GlossWord>> GlossText(const Context& ctx, Glosser& glosser, std::string_view text);

}  // namespace quillix::lookup
