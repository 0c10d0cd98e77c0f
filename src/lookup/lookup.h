// The one lookup path of the console, REST and MCP front ends: a request
// runs against the store and comes back as plain records for render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "forms/forms.h"
#include "lookup/hit.h"
#include "ops/defaults.h"

namespace quillix::lookup {

enum class Kind { kExact, kPrefix, kMeaning };

struct Request {
  Kind kind = Kind::kExact;
  std::string group;
  std::string term;  // headword, prefix or FTS query
  std::int64_t limit = ops::kDefaultLimit;
  bool ranked = false;        // meaning only: BM25-ranked instead of fast
  std::string source_prefix;  // trimmed; empty = no filter
  // Exact only: where a term has no entry, those of its dictionary forms
  // (null: none are tried).
  const forms::Forms* forms = nullptr;
  forms::Wait forms_wait = forms::Wait::kLoad;
  // Exact and prefix: also what a Korean typist may have meant by the term
  // (typed_terms.h, typed_prefix.h). Off with the dictionary forms.
  bool typing = false;
};

// Runs the lookup, then attaches duplicate sources to every entry whose
// overlap count is above 1. A failed lookup is an error; a failed duplicates
// query ends the work and is reported in the Outcome (the terminal styles
// print what comes before it, the structured front ends print nothing and
// fail). A lookup that succeeds with no entries runs once more with the
// term normalised (see normalize.h) when that changes it; an exact lookup
// that still finds nothing is tried once more without the punctuation
// around the term (WithoutPunctuation), then looks up the dictionary forms
// of the term (when the request has them): of each reading of it
// (dictionary_forms.h), the first analysis the dictionaries hold, the most
// likely reading first, so that a term read as several words (들어있는 ->
// 들다 + 있다) shows each word's entries in order; within the limit
// (Outcome::forms and Outcome::readings name what is shown). A term that
// still finds nothing, when the request asks for the typing, is tried as
// typed_terms.h reads it (Outcome::typed says how); a prefix lookup that
// finds fewer than the limit adds the matches of typed_prefix.h after its
// own. A full-text query past the bounds of query_bounds.h is refused
// before any database is asked.
Result<Outcome> Find(const Context& ctx, const db::Store& store, const Request& request);

// Sorted distinct dictionary groups of every database.
Result<std::vector<std::string>> Groups(const Context& ctx, const db::Store& store);

}  // namespace quillix::lookup
