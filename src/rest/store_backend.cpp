#include "rest/store_backend.h"

namespace quillix::rest {

Result<std::vector<std::string>> StoreBackend::Groups(const Context& ctx) const {
  return lookup::Groups(ctx, store_);
}

// A failed duplicates query fails the whole answer: a JSON body is never
// cut short.
Result<Records> StoreBackend::Find(const Context& ctx, const lookup::Request& request) const {
  auto outcome = lookup::Find(ctx, store_, request);
  if (!outcome) return Fail(std::move(outcome.error()));
  if (outcome->error) return Fail(std::move(*outcome->error));
  return render::BuildEntryOutput(outcome->hits);
}

}  // namespace quillix::rest
