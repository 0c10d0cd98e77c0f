#include "rest/store_backend.h"

#include <span>

namespace quillix::rest {

Result<std::vector<std::string>> StoreBackend::Groups(const Context& ctx) const {
  return lookup::Groups(ctx, store_);
}

// A failed duplicates query fails the whole answer: a JSON body is never
// cut short. Each hit is released once it has become a record, so that the
// stored text and its plain form are not both held for every entry.
Result<Records> StoreBackend::Find(const Context& ctx, const lookup::Request& given) const {
  lookup::Request request = given;
  if (request.kind == lookup::Kind::kExact) {
    request.forms = forms_;
    request.forms_wait = forms::Wait::kIfReady;
  }
  auto outcome = lookup::Find(ctx, store_, request);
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
                                                              const lookup::SuggestRequest& given) const {
  lookup::SuggestRequest request = given;
  request.forms = forms_;
  request.wait = forms::Wait::kIfReady;
  request.headwords = headwords_;
  return lookup::Suggest(ctx, store_, request);
}

Result<std::vector<lookup::GlossWord>> StoreBackend::Gloss(const Context& ctx,
                                                           const lookup::GlossRequest& given,
                                                           std::string_view text) const {
  lookup::GlossRequest request = given;
  request.forms = forms_;
  request.forms_wait = forms::Wait::kIfReady;
  lookup::Glosser glosser(store_, std::move(request));
  return lookup::GlossText(ctx, glosser, text);
}

}  // namespace quillix::rest
