// Request targets to endpoints, redirects and the router's own answers.
#include "rest/router.h"

#include <gtest/gtest.h>

namespace quillix::rest {
namespace {

TEST(Route, Table) {
  struct Case {
    std::string target;
    unsigned status;  // 0: routed to an endpoint
    std::string location_or_body;
  };
  // The path is decoded, then cleaned, then matched, so `/%65xact` is `/exact` and
  // `/x/..%2f..%2fexact` climbs like real slashes. A path that cleaning changes gets a 301 with
  // its query kept as written, and a trailing slash survives. Repeated leading slashes shrink to
  // one, since a Location starting with `//` would name another host.
  const Case cases[] = {
      {"/healthz", 0, ""},
      {"/exact?term=a", 0, ""},
      {"/%65xact", 0, ""},
      {"http://example.org/prefix?term=a", 0, ""},
      {"HTTP://example.org", 404, "404 page not found\n"},
      {"http://example.org?term=a", 404, "404 page not found\n"},
      {"http://example.org//exact?term=a", 301, "/exact?term=a"},
      {"?term=a", 400, "400 Bad Request\n"},
      {"/exact/", 404, "404 page not found\n"},
      {"/EXACT", 404, "404 page not found\n"},
      {"/exact/more", 404, "404 page not found\n"},
      {"/", 404, "404 page not found\n"},
      {"//exact?term=a%20b&group=x", 301, "/exact?term=a%20b&group=x"},
      {"/a/../exact", 301, "/exact"},
      {"/./groups/", 301, "/groups/"},
      {"/exact//", 301, "/exact/"},
      {"//evil.example/", 301, "/evil.example/"},
      {"/x/..%2f..%2fexact", 301, "/exact"},
      {"/%zz", 400, "400 Bad Request\n"},
      {"*", 400, "400 Bad Request\n"},
      {"exact", 400, "400 Bad Request\n"},
  };
  for (const Case& c : cases) {
    const Routed r = Route(c.target);
    if (c.status == 0) {
      EXPECT_TRUE(r.endpoint) << c.target;
      continue;
    }
    // Stops the test here, because `answer` is only meaningful when no endpoint was found.
    ASSERT_FALSE(r.endpoint) << c.target;
    EXPECT_EQ(r.answer.status, c.status) << c.target;
    // The third field of a case is the Location for a 301 and the body for any other status.
    EXPECT_EQ(c.status == 301 ? r.answer.location : r.answer.body, c.location_or_body) << c.target;
  }
}

TEST(Route, EndpointsAndQuery) {
  const std::pair<std::string, Endpoint> cases[] = {
      {"/healthz", Endpoint{}},
      {"/groups", Endpoint{&ops::Get(ops::Id::kGroups)}},
      {"/exact", Endpoint{&ops::Get(ops::Id::kExact)}},
      {"/prefix", Endpoint{&ops::Get(ops::Id::kPrefix)}},
      {"/meaning", Endpoint{&ops::Get(ops::Id::kMeaning)}},
      {"/suggest", Endpoint{&ops::Get(ops::Id::kSuggest)}},
  };
  // The added query must not influence which endpoint is chosen.
  for (const auto& [path, endpoint] : cases) EXPECT_EQ(Route(path + "?x=1").endpoint, endpoint) << path;
  // The query is parsed along with the route, and its percent escapes come out as UTF-8 text.
  EXPECT_EQ(Route("/exact?term=%EC%82%AC%EC%A0%84").query.First("term"), "사전");
}

// A target under /ui/ yields a file name in page_file instead of an endpoint or a ready answer.
TEST(Route, PageUnderUi) {
  const std::pair<std::string, std::string> files[] = {
      {"/ui/", ""},
      {"/ui/?q=%EC%82%AC%EC%A0%84&kind=exact", ""},
      {"/ui/app.js", "app.js"},
      {"/ui/%61pp.js", "app.js"},
      {"/ui/no/such", "no/such"},
  };
  // The name is the decoded rest of the path, without the query. The router does not check that
  // such a file exists: `no/such` is passed on like any other name.
  for (const auto& [target, file] : files) {
    const Routed r = Route(target);
    EXPECT_FALSE(r.endpoint) << target;
    EXPECT_EQ(r.page_file, file) << target;
  }
  // The query moves to the new location unchanged, so `q=a+b` keeps its plus sign. For `//ui`,
  // cleaning the path and adding the slash happen in one step.
  const std::pair<std::string, std::string> moved[] = {
      {"/ui", "/ui/"},
      {"/ui?q=a+b&group=ko-en", "/ui/?q=a+b&group=ko-en"},
      {"/ui/./app.js", "/ui/app.js"},
      // One redirect, straight to where the page is served.
      {"//ui", "/ui/"},
      {"/a/../ui?q=x", "/ui/?q=x"},
  };
  for (const auto& [target, location] : moved) {
    const Routed r = Route(target);
    EXPECT_FALSE(r.page_file) << target;
    EXPECT_EQ(r.answer.status, 301u) << target;
    EXPECT_EQ(r.answer.location, location) << target;
  }
  // The match is case-sensitive and needs `ui` as a whole path segment, so names that merely begin
  // with it are not found.
  for (const char* target : {"/UI/", "/uix", "/ui.js"}) {
    EXPECT_FALSE(Route(target).page_file) << target;
    EXPECT_EQ(Route(target).answer.status, 404u) << target;
  }
}

}  // namespace
}  // namespace quillix::rest
