// The dictionary forms that exact lookups and suggestions try for a term,
// checked against the dictionaries: of each reading of the term (see
// forms::Analysis), the first analysis whose every word a dictionary of the
// group holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "forms/forms.h"

namespace quillix::lookup {

// One reading of a term that the dictionaries hold: its words in order
// (one for most terms; 들다 + 있다 for 들어있는).
using HeldReading = std::vector<std::string>;

// The readings of a normalised term in the language of the group's source
// side that the group's dictionaries hold (entries that pass the source
// filter), most likely first, at most kMaxHeldWords words in all. The
// dictionaries are asked once for every word of every analysis: one
// statement per database.
Result<std::vector<HeldReading>> HeldReadings(const Context& ctx, const db::Store& store,
                                              const forms::Forms& forms, std::string_view group,
                                              std::string_view normalized_term, forms::Wait wait,
                                              std::string_view source_prefix);

// Each word costs one exact lookup of its entries; the likely ones come first.
inline constexpr std::size_t kMaxHeldWords = 8;

// The candidate dictionary forms of a normalised term in the language of the
// group's source side, most likely first, at most kMaxHeldWords of them,
// unchecked (forms::Forms::Of).
std::vector<std::string> DictionaryForms(const forms::Forms& forms, std::string_view group,
                                         std::string_view normalized_term, forms::Wait wait);

}  // namespace quillix::lookup
