#include <algorithm>

#include "base/utf8.h"
#include "db/headword.h"
#include "lookup/dictionary_forms.h"
#include "lookup/near_misses.h"
#include "lookup/suggest.h"

namespace quillix::lookup {

Result<std::vector<Suggestion>> Suggest(const Context& ctx, const db::Store& store,
                                        const SuggestRequest& request) {
  std::vector<Suggestion> out;
  if (request.limit <= 0) return out;
  const auto limit = static_cast<std::size_t>(request.limit);
  const std::string_view trimmed = utf8::TrimSpace(request.term);
  const std::optional<std::string> term = db::NormalizedHeadword(trimmed);
  if (trimmed.empty() || !term) return out;
  if (request.forms != nullptr) {
    auto readings =
        HeldReadings(ctx, store, *request.forms, request.group, *term, request.wait, request.source_prefix);
    if (!readings) return Fail(std::move(readings.error()));
    for (const HeldReading& reading : *readings) {
      for (const std::string& form : reading) {
        if (std::ranges::any_of(out, [&](const Suggestion& s) { return s.normalized_headword == form; }))
          continue;
        auto best = store.Exact(ctx, request.group, form, 1, request.source_prefix);
        if (!best) return Fail(std::move(best.error()));
        if (best->empty()) continue;
        db::Entry& e = best->front();
        out.push_back({.headword = std::move(e.headword),
                       .normalized_headword = std::move(e.normalized_headword),
                       .distance = EditDistance(*term, form),
                       .overlap_count = e.overlap_count,
                       .form = true});
        if (out.size() == limit) return out;
      }
    }
  }
  const std::size_t forms = out.size();
  auto near = NearMisses(ctx, store, request.group, *term, static_cast<std::int64_t>(limit),
                         request.source_prefix, request.headwords, nullptr);
  if (!near) return Fail(std::move(near.error()));
  for (Suggestion& s : *near) {
    if (out.size() == limit) break;
    const auto same = [&](const Suggestion& f) { return f.normalized_headword == s.normalized_headword; };
    if (std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(forms), same)) continue;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace quillix::lookup
