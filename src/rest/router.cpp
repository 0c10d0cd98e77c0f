#include "rest/router.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quillix::rest {

namespace {

// /healthz, else the operation offered on REST at the path.
std::optional<Endpoint> EndpointAt(std::string_view path) {
  if (path == "/healthz") return Endpoint{};
  if (!path.starts_with('/')) return std::nullopt;
  if (const ops::Operation* op = ops::Find(path.substr(1), ops::kRest)) return Endpoint{op};
  return std::nullopt;
}

struct PathAndQuery {
  std::string_view path, query;
};

// The raw path and query of a request target. An absolute URL
// ("http://host/p?q") gives those that follow its host, an empty path
// standing for "/"; any other target must be an absolute path ("/p?q").
std::optional<PathAndQuery> SplitTarget(std::string_view target) {
  bool absolute = false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (target.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i) same = (target[i] | 0x20) == scheme[i];
    if (!same) continue;
    target.remove_prefix(std::min(target.find_first_of("/?", scheme.size()), target.size()));
    absolute = true;
    break;
  }
  const std::size_t qmark = target.find('?');
  PathAndQuery out{target.substr(0, qmark), qmark == std::string_view::npos ? "" : target.substr(qmark + 1)};
  if (absolute && out.path.empty()) out.path = "/";
  if (!out.path.starts_with('/')) return std::nullopt;
  return out;
}

Routed Answer(Response r) {
  Routed out;
  out.answer = std::move(r);
  return out;
}

Response Redirect(std::string_view path, std::string_view raw_query) {
  Response r;
  r.status = 301;
  r.location = EscapePath(path);
  if (!raw_query.empty()) r.location.append("?").append(raw_query);
  return r;
}

}  // namespace

Routed Route(std::string_view target) {
  const auto split = SplitTarget(target);
  if (!split) return Answer(TextResponse(400, "400 Bad Request"));
  const auto [raw_path, raw_query] = *split;
  auto path = Unescape(raw_path, false);
  if (!path) return Answer(TextResponse(400, "400 Bad Request"));

  const std::string clean = CleanPath(*path);
  // The page lives under /ui/, so that its relative links stay inside it.
  // One redirect leads to where the request is answered.
  if (clean == "/ui") return Answer(Redirect("/ui/", raw_query));
  if (clean != *path) return Answer(Redirect(clean, raw_query));
  if (clean.starts_with("/ui/")) {
    Routed out;
    out.page_file = clean.substr(4);
    return out;
  }
  if (clean == "/mcp") {
    Routed out;
    out.mcp = true;
    return out;
  }
  if (auto endpoint = EndpointAt(clean)) {
    Routed out;
    out.endpoint = endpoint;
    out.query = QueryValues::Parse(raw_query);
    return out;
  }
  return Answer(TextResponse(404, "404 page not found"));
}

}  // namespace quillix::rest
