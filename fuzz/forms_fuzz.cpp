// Arbitrary bytes as a term to find the dictionary forms of, with the
// installed language data: the first byte picks Korean or English; the rest,
// in NFC and lower case as callers pass terms, is the term. Aborts when a
// form is not valid UTF-8 in NFC, repeats another or is the term.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "check.h"
#include "forms/forms.h"

using quillix::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quillix::forms::Forms forms;
  if (size == 0) return 0;
  const auto nfc = quillix::utf8::Nfc(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!nfc) return 0;
  const std::string term = quillix::utf8::ToLower(*nfc);
  const std::vector<std::string> got =
      forms.Of(data[0] % 2 == 0 ? "ko" : "en", term, quillix::forms::Wait::kLoad);
  for (std::size_t i = 0; i < got.size(); ++i) {
    Check(!got[i].empty() && quillix::utf8::Nfc(got[i]) == got[i], "form not in NFC", got[i]);
    Check(got[i] != term, "the term itself", got[i]);
    Check(std::find(got.begin() + static_cast<std::ptrdiff_t>(i) + 1, got.end(), got[i]) == got.end(),
          "form repeated", got[i]);
  }
  return 0;
}
