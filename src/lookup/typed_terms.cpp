/*
 * Picks the corrections by the group's source language: any source but Korean gets at most the
 * Latin layout swap, Korean the Hangul swap and then the romanized readings.
 */
#include "lookup/typed_terms.h"

#include "forms/forms.h"
#include "lookup/keyboard_layout.h"
#include "lookup/romanization.h"

namespace quillix::lookup {

std::vector<TypedTerm> TypedTerms(std::string_view group, std::string_view trimmed) {
  std::vector<TypedTerm> out;
  if (forms::SourceLanguage(group) != "ko") {
    if (auto latin = HangulLayoutToLatin(trimmed))
      out.push_back({std::move(*latin), "typed in the Korean layout", true});
    return out;
  }
  if (auto hangul = LatinLayoutToHangul(trimmed))
    out.push_back({std::move(*hangul), "typed in the Latin layout", true});
  // A layout swap, if any, is at the front, so a reading equal to it is not listed twice.
  for (std::string& reading : HangulReadings(trimmed, kMaxRomanizedReadings))
    if (out.empty() || reading != out.front().term)
      out.push_back({std::move(reading), "read as romanized Korean", false});
  return out;
}

}  // namespace quillix::lookup
