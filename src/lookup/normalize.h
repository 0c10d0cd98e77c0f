// The forgiving form of a lookup term: what a user types ("Korean",
// "Straße", Hangul decomposed as macOS writes it) compared in the form the
// dictionaries store their normalised headwords in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lookup/lookup.h"

namespace quillix::lookup {

// For exact and prefix lookups the term in Unicode NFC, then lower-cased
// code point by code point; for meaning the query in NFC only (FTS5 folds
// case itself, and lower case would turn its AND, OR and NOT into words).
// Nothing when that equals `trimmed` or the term is not valid UTF-8. The
// headword form is db::NormalizedHeadword, the rule of the format.
std::optional<std::string> NormalizedTerm(Kind kind, std::string_view trimmed);

// The term without the punctuation, quotes and brackets around it, as a
// word copied from running text comes ("사전을,", "(사전)", 「사전」,
// "lighthouse,"): Unicode punctuation at either end, then white space.
// Nothing when that leaves the term as it is, or empty.
std::optional<std::string> WithoutPunctuation(std::string_view trimmed);

}  // namespace quillix::lookup
