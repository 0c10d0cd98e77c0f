// The API's backend on the open dictionary store.
#pragma once

#include "db/store.h"
#include "rest/backend.h"

namespace quillix::rest {

class StoreBackend : public Backend {
 public:
  // `store` must outlive the backend.
  explicit StoreBackend(const db::Store& store) : store_(store) {}

  Result<std::vector<std::string>> Groups(const Context& ctx) const override;
  Result<Records> Find(const Context& ctx, const lookup::Request& request) const override;

 private:
  const db::Store& store_;
};

}  // namespace quillix::rest
