#include "lookup/dictionary_forms.h"

namespace quillix::lookup {

namespace {

// Each form costs one exact lookup; the likely ones come first.
constexpr std::size_t kMaxForms = 8;

}  // namespace

std::vector<std::string> DictionaryForms(const forms::Forms& forms, std::string_view group,
                                         std::string_view normalized_term, forms::Wait wait) {
  std::vector<std::string> out = forms.Of(forms::SourceLanguage(group), normalized_term, wait);
  if (out.size() > kMaxForms) out.resize(kMaxForms);
  return out;
}

}  // namespace quillix::lookup
