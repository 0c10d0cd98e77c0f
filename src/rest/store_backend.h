// The API's backend on the service of the open dictionaries.
#pragma once

#include "rest/backend.h"
#include "service/service.h"

namespace quillix::rest {

class StoreBackend : public Backend {
 public:
  // `service` must outlive the backend.
  explicit StoreBackend(const service::Service& service) : service_(service) {}

  Result<std::vector<std::string>> Groups(const Context& ctx) const override;
  Result<Records> Find(const Context& ctx, const lookup::Request& request) const override;
  Result<std::vector<lookup::Suggestion>> Suggest(const Context& ctx,
                                                  const lookup::SuggestRequest& request) const override;
  Result<std::vector<lookup::GlossWord>> Gloss(const Context& ctx, const lookup::GlossRequest& request,
                                               std::string_view text) const override;

 private:
  const service::Service& service_;
};

}  // namespace quillix::rest
