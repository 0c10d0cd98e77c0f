#include "lookup/gloss.h"

#include <optional>
#include <utility>

#include "db/headword.h"
#include "lookup/lookup.h"
#include "lookup/words.h"

namespace quillix::lookup {

Result<std::shared_ptr<const WordGloss>> Glosser::Look(const Context& ctx, std::string_view word) {
  std::string key = db::NormalizedHeadword(word).value_or(std::string(word));
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  if (cache_.size() >= kCacheWords) cache_.clear();

  // The best entry is the first of an exact lookup of the word in the form
  // headwords are compared in (NFC, lower case: the lookup's own second try,
  // so "Major" costs one query), then of its dictionary forms, most likely
  // first.
  const Request request{
      .kind = Kind::kExact,
      .group = request_.group,
      .term = key,
      .limit = 1,
      .source_prefix = request_.source_prefix,
      .forms = request_.forms,
      .forms_wait = request_.forms_wait,
  };
  ++lookups_;
  auto outcome = Find(ctx, store_, request);
  if (!outcome) return Fail(std::move(outcome.error()));
  if (outcome->error) return Fail(std::move(*outcome->error));
  auto gloss = std::make_shared<WordGloss>();
  gloss->forms = std::move(outcome->forms);
  gloss->hits = std::move(outcome->hits);
  std::shared_ptr<const WordGloss> shared = std::move(gloss);
  cache_.emplace(std::move(key), shared);
  return shared;
}

Result<std::vector<GlossWord>> Glosser::LookAll(const Context& ctx,
                                                const std::vector<std::string_view>& words) {
  std::vector<GlossWord> out;
  out.reserve(words.size());
  for (std::string_view w : words) {
    auto g = Look(ctx, w);
    if (!g) return Fail(std::move(g.error()));
    out.push_back({std::string(w), std::move(*g)});
  }
  return out;
}

Result<std::vector<GlossWord>> GlossText(const Context& ctx, Glosser& glosser, std::string_view text) {
  std::vector<GlossWord> out;
  std::optional<Error> failed;
  auto line = [&](std::string_view l) {
    if (failed) return;
    auto words = glosser.LookAll(ctx, SplitWords(l).words);
    if (!words) {
      failed = std::move(words.error());
      return;
    }
    for (GlossWord& w : *words) out.push_back(std::move(w));
  };
  LineCutter cutter;
  cutter.Feed(text, line);
  cutter.Finish(line);
  if (failed) return Fail(std::move(*failed));
  return out;
}

}  // namespace quillix::lookup
