#include "rest/store_backend.h"

#include <span>

namespace quillix::rest {

Result<std::vector<std::string>> StoreBackend::Groups(const Context& ctx) const {
  return service_.Groups(ctx);
}

// A failed duplicates query fails the whole answer: a JSON body is never
// cut short. Each hit is released once it has become a record, so that the
// stored text and its plain form are not both held for every entry.
Result<Records> StoreBackend::Find(const Context& ctx, const lookup::Request& request) const {
  auto outcome = service_.Find(ctx, request);
  if (!outcome) return Fail(std::move(outcome.error()));
  if (outcome->error) return Fail(std::move(*outcome->error));
  Records records;
  records.reserve(outcome->hits.size());
  for (lookup::Hit& hit : outcome->hits) {
    records.push_back(std::move(render::BuildEntryOutput(std::span(&hit, 1)).front()));
    hit = {};
  }
  return records;
}

Result<std::vector<lookup::Suggestion>> StoreBackend::Suggest(const Context& ctx,
                                                              const lookup::SuggestRequest& request) const {
  return service_.Suggest(ctx, request);
}

Result<std::vector<lookup::GlossWord>> StoreBackend::Gloss(const Context& ctx,
                                                           const lookup::GlossRequest& given,
                                                           std::string_view text) const {
  return service_.Gloss(ctx, given, text);
}

}  // namespace quillix::rest
