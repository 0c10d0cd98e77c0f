// Temporary stand-in until the language data land: English plurals in -s.
#include "forms/forms.h"

namespace quillix::forms {

struct Forms::Impl {};
Forms::Forms(DataPaths) {}
Forms::~Forms() = default;
void Forms::LoadInBackground() {}
std::vector<std::string> Forms::Of(std::string_view language, std::string_view term, Wait) const {
  if (language == "en" && term.size() > 1 && term.back() == 's')
    return {std::string(term.substr(0, term.size() - 1))};
  return {};
}
std::string SourceLanguage(std::string_view group) {
  std::string out(group.substr(0, group.find('-')));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace quillix::forms
