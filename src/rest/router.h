// Maps a request target to one of the API's endpoints, to a file of the
// page under /ui/ or to the MCP endpoint. Paths match exactly and with case; a path that is not in
// clean form is redirected to its clean form with the query string kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rest/endpoint.h"
#include "rest/response.h"
#include "rest/url.h"

namespace quillix::rest {

struct Routed {
  std::optional<Endpoint> endpoint;  // set: serve it with `query`
  QueryValues query;
  std::optional<std::string> page_file;  // set: serve this file of the page (rest/page.h)
  bool mcp = false;                      // the MCP endpoint, /mcp
  Response answer;                       // the router's own answer (301, 400, 404) when no endpoint
};

// `target` is the request target as received: an absolute path with an
// optional query, or an absolute URL.
Routed Route(std::string_view target);

}  // namespace quillix::rest
