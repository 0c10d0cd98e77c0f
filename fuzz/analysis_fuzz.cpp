// Arbitrary bytes as a term to analyse with the installed language data:
// the first byte picks Korean or English; the rest, in NFC and lower case as
// callers pass terms, is the term. Aborts when an analysis holds no word or
// a word that is empty or not in NFC, is the term alone, repeats another,
// when the readings do not come in order, or when there are more analyses
// than the bound; the grammar's own readers run on the same term.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "check.h"
#include "forms/forms.h"
#include "forms/korean_grammar.h"

using quillix::fuzz::Check;
namespace forms = quillix::forms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static forms::Forms all;
  if (size == 0) return 0;
  const auto nfc = quillix::utf8::Nfc(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!nfc) return 0;
  const std::string term = quillix::utf8::ToLower(*nfc);
  const std::vector<forms::Analysis> got =
      all.Analyses(data[0] % 2 == 0 ? "ko" : "en", term, forms::Wait::kLoad);
  Check(got.size() <= forms::kMaxAnalyses, "too many analyses", term);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const forms::Analysis& a = got[i];
    Check(!a.words.empty(), "an analysis of no word", term);
    Check(!(a.words.size() == 1 && a.words[0] == term), "the term itself", term);
    for (const std::string& w : a.words)
      Check(!w.empty() && quillix::utf8::Nfc(w) == w, "word not in NFC", w);
    Check(i == 0 ? a.reading == 0 : a.reading == got[i - 1].reading || a.reading == got[i - 1].reading + 1,
          "readings out of order", term);
    Check(std::find(got.begin() + static_cast<std::ptrdiff_t>(i) + 1, got.end(), a) == got.end(),
          "analysis repeated", term);
  }
  // The grammar alone: what it reads out of the term is valid UTF-8.
  for (const auto& noun : {forms::korean::ContractedCopulaNoun(term), forms::korean::ContractedPronoun(term)})
    if (noun) Check(quillix::utf8::ValidPrefix(*noun, 0) == noun->size(), "noun not UTF-8", *noun);
  (void)forms::korean::IsNounTail(term, 0);
  if (auto suffix = forms::korean::DerivationalSuffix(term))
    Check(std::string(suffix->base) + std::string(suffix->suffix) == term, "suffix split loses text", term);
  return 0;
}
