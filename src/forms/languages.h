// The dictionary forms of one language, built from its data once loaded.
// Each language reads only the files it finds; Of is safe to call from
// several threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"

namespace quillix::forms {

class LanguageForms {
 public:
  virtual ~LanguageForms() = default;
  // The analyses of `term` (a valid, bounded UTF-8 term), as Forms::Analyses
  // describes them.
  virtual std::vector<Analysis> Analyses(std::string_view term) const = 0;
  // The candidate dictionary forms of `term`: the words of its analyses in
  // their order, distinct, without `term` itself.
  std::vector<std::string> Of(std::string_view term) const;
};

// Nothing when the language's data are all missing.
std::unique_ptr<LanguageForms> LoadKorean(const DataPaths& paths);
std::unique_ptr<LanguageForms> LoadEnglish(const DataPaths& paths);

}  // namespace quillix::forms
