#include "lookup/dictionary_forms.h"

#include "base/utf8.h"
#include "lookup/hangul.h"

namespace quillix::lookup {

namespace {

// Each form costs one exact lookup; the likely ones come first.
constexpr std::size_t kMaxForms = 8;

// Korean words hold Hangul, words of other languages none: a term without
// it has no Korean forms (a word typed in the Latin layout, a romanized
// one), one with it no forms in another language (an English word typed in
// the Korean layout), and its analysis would only cost the language data's
// load.
bool HasHangul(std::string_view term) {
  for (std::size_t i = 0; i < term.size();) {
    const utf8::Decoded d = utf8::DecodeAt(term, i);
    if (hangul::IsSyllable(d.cp) || (d.cp >= 0x3131 && d.cp <= 0x318E) || (d.cp >= 0x1100 && d.cp <= 0x11FF))
      return true;
    i += d.size;
  }
  return false;
}

}  // namespace

std::vector<std::string> DictionaryForms(const forms::Forms& forms, std::string_view group,
                                         std::string_view normalized_term, forms::Wait wait) {
  const std::string language = forms::SourceLanguage(group);
  if ((language == "ko") != HasHangul(normalized_term)) return {};
  std::vector<std::string> out = forms.Of(language, normalized_term, wait);
  if (out.size() > kMaxForms) out.resize(kMaxForms);
  return out;
}

}  // namespace quillix::lookup
