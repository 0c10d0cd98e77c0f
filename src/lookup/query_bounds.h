// The bounds of a full-text query. SQLite builds a query's expression within
// one step of the statement, where it looks at neither a deadline nor a
// cancellation, and that time grows faster than the query: a thousand terms
// take several milliseconds, tens of thousands seconds to minutes
// (bench/fts_query_bench.cpp). A query past these bounds is refused before
// any database is asked.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"

namespace quillix::lookup {

inline constexpr std::size_t kMaxFullTextQueryBytes = 4096;
inline constexpr std::size_t kMaxFullTextQueryTerms = 256;

// Each run of ASCII letters and digits (the operators AND, OR, NOT and NEAR
// among them) and each character outside ASCII, an invalid byte counting as
// one. Never fewer than the tokens the dictionaries' tokenizer (unicode61)
// finds: it splits no such run, ends a token at every other ASCII
// character, and each of its tokens holds at least one run or character.
std::size_t CountFullTextTerms(std::string_view query);

// An error of kind kInvalidArgument when the query is longer than
// kMaxFullTextQueryBytes or has more than kMaxFullTextQueryTerms terms.
Status CheckFullTextQuery(std::string_view query);

}  // namespace quillix::lookup
