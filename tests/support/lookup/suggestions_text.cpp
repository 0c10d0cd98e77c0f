/*
 * Joins the suggestions in their given order, such as word/1/2, with a space after each; an empty
 * list gives empty text.
 */
#include "support/lookup/suggestions_text.h"

namespace quillix::lookup::testing {

std::string SuggestionsText(const Result<std::vector<Suggestion>>& got) {
  if (!got) return "error: " + got.error().message();
  std::string text;
  for (const Suggestion& s : *got)
    text += s.headword + "/" + std::to_string(s.distance) + "/" + std::to_string(s.overlap_count) + " ";
  return text;
}

}  // namespace quillix::lookup::testing
