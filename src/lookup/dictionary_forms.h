// The dictionary forms that exact lookups and suggestions try for a term.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"

namespace quillix::lookup {

// The candidate dictionary forms of a normalised term in the language of the
// group's source side, most likely first, at most a handful of them.
std::vector<std::string> DictionaryForms(const forms::Forms& forms, std::string_view group,
                                         std::string_view normalized_term, forms::Wait wait);

}  // namespace quillix::lookup
