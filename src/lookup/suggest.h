// Headwords a user may have meant: the dictionary forms of the term that
// have entries, then the headwords within a small edit distance of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "forms/forms.h"
#include "ops/defaults.h"

namespace quillix::lookup {

class HeadwordIndex;  // lookup/headword_index.h

struct Suggestion {
  std::string headword;  // as the group's best entry of it shows it
  std::string normalized_headword;
  std::int64_t distance = 0;       // edits from the normalised term (Hangul by jamo)
  std::int64_t overlap_count = 0;  // of that best entry
  bool form = false;               // a dictionary form of the term
};

struct SuggestRequest {
  std::string group;
  std::string term;
  std::int64_t limit = ops::kDefaultLimit;
  std::string source_prefix;            // trimmed; empty = no filter
  const forms::Forms* forms = nullptr;  // null: no dictionary forms
  forms::Wait wait = forms::Wait::kLoad;
  // The headwords in memory (null, or the group's not there yet: the near
  // misses are walked in the databases).
  const HeadwordIndex* headwords = nullptr;
};

// The dictionary forms with entries first, in the order they were found,
// then the near misses: closest first, then more sources, then the shorter
// headword. At most `limit` (nothing when it is 0 or less).
Result<std::vector<Suggestion>> Suggest(const Context& ctx, const db::Store& store,
                                        const SuggestRequest& request);

// The near misses alone: the distinct normalised headwords of the group
// within MaxEdits(term) edits of the normalised term (the term itself
// excluded), ordered as above, at most `limit`.
Result<std::vector<Suggestion>> NearMisses(const Context& ctx, const db::Store& store, std::string_view group,
                                           std::string_view normalized_term, std::int64_t limit,
                                           std::string_view source_prefix);

// Optimal-string-alignment distance (insertions, deletions, substitutions
// and transpositions of neighbours, one each) over code points, with each
// Hangul syllable compared as its jamo: 사잔 is one edit from 사전.
std::int64_t EditDistance(std::string_view a, std::string_view b);

// How many edits a term may be from a suggestion: one for short terms, two
// for longer ones.
std::int64_t MaxEdits(std::string_view normalized_term);

}  // namespace quillix::lookup
