#include "lookup/dictionary_forms.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace quillix::lookup {

Result<std::vector<HeldReading>> HeldReadings(const Context& ctx, const db::Store& store,
                                              const forms::Forms& forms, std::string_view group,
                                              std::string_view normalized_term, forms::Wait wait,
                                              std::string_view source_prefix) {
  std::vector<HeldReading> out;
  const std::vector<forms::Analysis> analyses =
      forms.Analyses(forms::SourceLanguage(group), normalized_term, wait);
  if (analyses.empty()) return out;
  std::vector<std::string> words;
  for (const forms::Analysis& a : analyses)
    for (const std::string& w : a.words)
      if (std::ranges::find(words, w) == words.end()) words.push_back(w);
  const std::vector<std::vector<std::string>> by_db(store.size(), words);
  auto entries = store.FirstExactEntries(ctx, group, by_db, source_prefix);
  if (!entries) return Fail(std::move(entries.error()));
  std::unordered_set<std::string_view> held;
  for (const db::Entry& e : *entries) held.insert(e.normalized_headword);
  std::size_t count = 0;
  std::optional<std::size_t> resolved;  // the last reading that has its words
  for (const forms::Analysis& a : analyses) {
    if (a.reading == resolved) continue;
    if (!std::ranges::all_of(a.words, [&](const std::string& w) { return held.contains(w); })) continue;
    if (std::ranges::find(out, a.words) != out.end()) continue;
    if (count + a.words.size() > kMaxHeldWords) break;
    resolved = a.reading;
    count += a.words.size();
    out.push_back(a.words);
  }
  return out;
}

std::vector<std::string> DictionaryForms(const forms::Forms& forms, std::string_view group,
                                         std::string_view normalized_term, forms::Wait wait) {
  std::vector<std::string> out = forms.Of(forms::SourceLanguage(group), normalized_term, wait);
  if (out.size() > kMaxHeldWords) out.resize(kMaxHeldWords);
  return out;
}

}  // namespace quillix::lookup
