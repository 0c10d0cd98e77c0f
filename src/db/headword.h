// The normalised headword, a rule of the dictionary format: the
// `normalized_headword` column holds it, exact and prefix lookups compare
// the term with it, and an importer must store it so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillix::db {

// Unicode NFC, then lower-cased code point by code point. Nothing when
// `trimmed` is not valid UTF-8.
std::optional<std::string> NormalizedHeadword(std::string_view trimmed);

}  // namespace quillix::db
