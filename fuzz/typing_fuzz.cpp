// Arbitrary bytes as a term read as Korean typed any way: in the other
// keyboard layout both ways, as romanized Korean, with its keyboard slips
// undone, and as the prefix patterns of initial consonants and a half-typed
// last syllable. Aborts when a reading is not valid UTF-8, a romanized
// reading holds anything but Hangul syllables and blanks, a slip changes
// more than one syllable, a pattern's spans are out of order, or Latin keys
// typed in the Korean layout do not read back as those keys (within the
// bound of both).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "check.h"
#include "lookup/hangul.h"
#include "lookup/keyboard_layout.h"
#include "lookup/keyboard_slips.h"
#include "lookup/romanization.h"
#include "lookup/typed_prefix.h"

using quillix::fuzz::Check;
namespace lookup = quillix::lookup;
namespace utf8 = quillix::utf8;

namespace {

bool Valid(std::string_view s) { return utf8::ValidPrefix(s, 0) == s.size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view term(reinterpret_cast<const char*>(data), size);
  if (const auto hangul = lookup::LatinLayoutToHangul(term)) {
    Check(Valid(*hangul), "layout reading not UTF-8", *hangul);
    // Small letters alone read back as themselves.
    bool small = true;
    for (const char c : term) small = small && c >= 'a' && c <= 'z';
    if (small && hangul->size() <= lookup::kMaxLayoutTermBytes)
      Check(lookup::HangulLayoutToLatin(*hangul) == term, "keys not read back", *hangul);
  }
  if (const auto latin = lookup::HangulLayoutToLatin(term))
    Check(Valid(*latin), "layout reading not UTF-8", *latin);
  for (const std::string& r : lookup::HangulReadings(term, 8)) {
    for (std::size_t i = 0; i < r.size();) {
      const utf8::Decoded d = utf8::DecodeAt(r, i);
      Check(lookup::hangul::IsSyllable(d.cp) || d.cp == ' ', "romanized reading not Hangul", r);
      i += d.size;
    }
  }
  const std::vector<std::string> slips = lookup::KeyboardSlips(term);
  Check(slips.size() <= lookup::kMaxSlips, "too many slips", term);
  for (const std::string& s : slips)
    Check(Valid(s) && s != term && s.size() == term.size(), "slip not one syllable changed", s);
  for (const lookup::CodePattern& p : lookup::TypedPatterns(term)) {
    Check(!p.empty() && p.size() <= utf8::CountCodePoints(term) + 1, "pattern size", term);
    for (const lookup::CodePlace& place : p)
      for (std::size_t i = 0; i < place.size(); ++i) {
        Check(place[i].lo <= place[i].hi, "span reversed", term);
        Check(i == 0 || place[i - 1].hi + 1 < place[i].lo, "spans out of order", term);
      }
  }
  return 0;
}
