// The API's backend on the open dictionary store.
#pragma once

#include "db/store.h"
#include "rest/backend.h"

namespace quillix::rest {

class StoreBackend : public Backend {
 public:
  // `store`, `forms` (null: no dictionary forms) and `headwords` (null:
  // near misses are walked in the databases) must outlive the backend.
  // Forms still loading give none; a group whose headwords are not in
  // memory yet is walked in the databases.
  explicit StoreBackend(const db::Store& store, const forms::Forms* forms = nullptr,
                        const lookup::HeadwordIndex* headwords = nullptr)
      : store_(store), forms_(forms), headwords_(headwords) {}

  Result<std::vector<std::string>> Groups(const Context& ctx) const override;
  Result<Records> Find(const Context& ctx, const lookup::Request& request) const override;
  Result<std::vector<lookup::Suggestion>> Suggest(const Context& ctx,
                                                  const lookup::SuggestRequest& request) const override;
  Result<std::vector<lookup::GlossWord>> Gloss(const Context& ctx, const lookup::GlossRequest& request,
                                               std::string_view text) const override;

 private:
  const db::Store& store_;
  const forms::Forms* forms_;
  const lookup::HeadwordIndex* headwords_;
};

}  // namespace quillix::rest
