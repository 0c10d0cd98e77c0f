#include "lookup/dictionary_forms.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "base/utf8.h"
#include "lookup/hangul.h"

namespace quillix::lookup {

namespace {

// Korean words hold Hangul, words of other languages none: a term without
// it has no Korean forms (a word typed in the Latin layout, a romanized
// one), one with it no forms in another language (an English word typed in
// the Korean layout), and its analysis would only cost the language data's
// load.
bool MayHaveForms(std::string_view language, std::string_view term) {
  bool hangul = false;
  for (std::size_t i = 0; i < term.size() && !hangul;) {
    const utf8::Decoded d = utf8::DecodeAt(term, i);
    hangul =
        hangul::IsSyllable(d.cp) || (d.cp >= 0x3131 && d.cp <= 0x318E) || (d.cp >= 0x1100 && d.cp <= 0x11FF);
    i += d.size;
  }
  return (language == "ko") == hangul;
}

}  // namespace

Result<std::vector<HeldReading>> HeldReadings(const Context& ctx, const db::Store& store,
                                              const forms::Forms& forms, std::string_view group,
                                              std::string_view normalized_term, forms::Wait wait,
                                              std::string_view source_prefix) {
  std::vector<HeldReading> out;
  const std::string language = forms::SourceLanguage(group);
  if (!MayHaveForms(language, normalized_term)) return out;
  const std::vector<forms::Analysis> analyses = forms.Analyses(language, normalized_term, wait);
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
  const std::string language = forms::SourceLanguage(group);
  if (!MayHaveForms(language, normalized_term)) return {};
  std::vector<std::string> out = forms.Of(language, normalized_term, wait);
  if (out.size() > kMaxHeldWords) out.resize(kMaxHeldWords);
  return out;
}

}  // namespace quillix::lookup
