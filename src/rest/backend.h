// What the API routes ask of the dictionary: the group list, one lookup
// turned into result records, and suggestions. The server's one implementation runs on the
// store; tests and the fuzz target bring their own.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "lookup/gloss.h"
#include "lookup/lookup.h"
#include "lookup/suggest.h"
#include "render/records.h"

namespace quillix::rest {

using Records = std::vector<render::EntryOut>;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<std::vector<std::string>> Groups(const Context& ctx) const = 0;
  virtual Result<Records> Find(const Context& ctx, const lookup::Request& request) const = 0;
  virtual Result<std::vector<lookup::Suggestion>> Suggest(const Context& ctx,
                                                          const lookup::SuggestRequest& request) const = 0;
  // The words of `text` with their glosses (forms and sources of the request
  // set by the backend).
  virtual Result<std::vector<lookup::GlossWord>> Gloss(const Context& ctx,
                                                       const lookup::GlossRequest& request,
                                                       std::string_view text) const = 0;
};

}  // namespace quillix::rest
