// The routes of the API: the health check and the operations of the table
// offered on REST (group list, lookups, suggestions), answered with JSON
// bodies.
#pragma once

#include <string>

#include "base/context.h"
#include "rest/backend.h"
#include "rest/endpoint.h"
#include "rest/params.h"
#include "rest/response.h"
#include "rest/url.h"

namespace quillix::rest {

// A request's body as the session read it: only /gloss reads one.
struct Body {
  std::string content_type;
  std::string bytes;
  bool unread = false;  // there was one, too large (or of unknown size) to read
};

class Api {
 public:
  // `backend` must outlive the Api.
  Api(const Backend& backend, Defaults defaults) : backend_(backend), defaults_(std::move(defaults)) {}

  // Answers one request. `request_ctx` is cancelled when the client goes
  // away; each lookup runs under a deadline derived from it.
  Response Serve(Endpoint endpoint, const QueryValues& q, const Context& request_ctx,
                 const Body& body = {}) const;

  // The page's settings (/ui/settings.json): {"default_group": ...}, the
  // group the page opens on when the server has it.
  Response PageSettings() const;

  // How long a request may take: its `timeout` parameter, else the default.
  std::chrono::nanoseconds Timeout(const QueryValues& q) const {
    return ResolveTimeout(q, defaults_.timeout);
  }

 private:
  Response Groups(const ops::Args& args, const Context& request_ctx) const;
  Response Lookup(const ops::Operation& op, const ops::Args& args, const Context& request_ctx) const;
  Response Suggest(const ops::Args& args, const Context& request_ctx) const;
  Response Gloss(const ops::Args& args, const Body& body, const Context& request_ctx) const;

  const Backend& backend_;
  const Defaults defaults_;
};

}  // namespace quillix::rest
