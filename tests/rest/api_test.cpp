// The routes over a fake backend: parameters, messages, status codes,
// deadlines and the JSON bodies.
#include "rest/api.h"

#include <gtest/gtest.h>

#include "render/json.h"
#include "rest/fake_backend.h"

namespace quillix::rest {
namespace {

// These fallbacks apply when a query leaves a parameter out or gives it an unusable value. Tests
// below expect the limit of 20 and the prefix wiki from here.
Defaults TestDefaults(std::string group = "ko-en") {
  return {
      .group = std::move(group), .limit = 20, .timeout = std::chrono::seconds(60), .source_prefix = "wiki"};
}

// Goes through the same query parsing as a request target would, so `+` and percent escapes in the
// test strings are decoded before Serve sees them.
Response Call(const Api& api, Endpoint e, std::string_view query) {
  return api.Serve(e, QueryValues::Parse(query), Context::Background());
}

TEST(Api, HealthzAndGroups) {
  FakeBackend b;
  const Api api(b, TestDefaults());
  // An endpoint without an operation is the health check. It answers without asking the backend,
  // which the call count of 0 confirms.
  const Response h = Call(api, Endpoint{}, "");
  EXPECT_EQ(h.status, 200u);
  EXPECT_EQ(h.body, "{\"status\":\"ok\"}\n");
  EXPECT_EQ(h.content_type, "application/json; charset=utf-8");
  EXPECT_EQ(b.calls, 0);
  EXPECT_EQ(Call(api, Endpoint{&ops::Get(ops::Id::kGroups)}, "").body,
            "{\"groups\":[\"en-ko\",\"ko-en\"]}\n");
}

// Each message names both required parameters even when just one is missing. The meaning lookup
// reads its text from `query`, so `term=x` does not count there; suggest is the reverse and
// ignores `query`.
TEST(Api, MissingTextOrGroupIs400WithoutLookup) {
  FakeBackend b;
  const Api api(b, TestDefaults());
  // On this API a blank or absent group is enough for a refusal, while `api` would fill it in from
  // its defaults.
  const Api no_default(b, TestDefaults(""));
  struct Case {
    const Api* api;
    Endpoint endpoint;
    std::string query;
    std::string body;
  };
  const Case cases[] = {
      {&api, Endpoint{&ops::Get(ops::Id::kExact)}, "term=%20%20&group=ko-en",
       "{\"error\":\"exact requires query params: term, group\"}\n"},
      {&api, Endpoint{&ops::Get(ops::Id::kPrefix)}, "",
       "{\"error\":\"prefix requires query params: term, group\"}\n"},
      {&api, Endpoint{&ops::Get(ops::Id::kMeaning)}, "term=x",
       "{\"error\":\"meaning requires query params: query, group\"}\n"},
      {&no_default, Endpoint{&ops::Get(ops::Id::kExact)}, "term=a&group=+",
       "{\"error\":\"exact requires query params: term, group\"}\n"},
      {&api, Endpoint{&ops::Get(ops::Id::kSuggest)}, "query=x",
       "{\"error\":\"suggest requires query params: term, group\"}\n"},
      {&no_default, Endpoint{&ops::Get(ops::Id::kSuggest)}, "term=x",
       "{\"error\":\"suggest requires query params: term, group\"}\n"},
  };
  for (const Case& c : cases) {
    const Response r = Call(*c.api, c.endpoint, c.query);
    EXPECT_EQ(r.status, 400u) << c.query;
    EXPECT_EQ(r.body, c.body) << c.query;
  }
  // FakeBackend counts a call before it does anything else that can fail, so 0 shows that all
  // these requests were refused before reaching it.
  EXPECT_EQ(b.calls, 0);
}

TEST(Api, LookupRequestFromParameters) {
  FakeBackend b;
  const Api api(b, TestDefaults());
  // Covers several rules at once: `+a+` decodes to " a " and is trimmed, the first of two terms
  // wins, a blank group falls back to ko-en, and `+5` is " 5", read as 5.
  Call(api, Endpoint{&ops::Get(ops::Id::kExact)}, "term=+a+&term=b&group=+&limit=+5&source_prefix=%20lin");
  ASSERT_TRUE(b.last);
  EXPECT_EQ(b.last->kind, lookup::Kind::kExact);
  EXPECT_EQ(b.last->term, "a");
  EXPECT_EQ(b.last->group, "ko-en");
  EXPECT_EQ(b.last->limit, 5);
  EXPECT_EQ(b.last->source_prefix, "lin");
  EXPECT_FALSE(b.last->ranked);

  // A limit of 0 is not positive, so the default 20 applies, and the absent source_prefix becomes
  // wiki. The ranking value is trimmed before it is compared.
  Call(api, Endpoint{&ops::Get(ops::Id::kMeaning)}, "query=dict&group=en-ko&ranking=+on+&limit=0");
  EXPECT_EQ(b.last->kind, lookup::Kind::kMeaning);
  EXPECT_EQ(b.last->term, "dict");
  EXPECT_EQ(b.last->group, "en-ko");
  EXPECT_EQ(b.last->limit, 20);
  EXPECT_EQ(b.last->source_prefix, "wiki");
  EXPECT_TRUE(b.last->ranked);
  // A lone `t` is not among the accepted words for true, so ranking stays off.
  Call(api, Endpoint{&ops::Get(ops::Id::kMeaning)}, "query=dict&ranking=t");
  EXPECT_FALSE(b.last->ranked);
}

TEST(Api, DeadlineFromTimeoutParameter) {
  FakeBackend b;
  const Api api(b, TestDefaults());
  for (const Endpoint e : {Endpoint{&ops::Get(ops::Id::kGroups)}, Endpoint{&ops::Get(ops::Id::kPrefix)}}) {
    // Taken before the call, so the deadline lies at least the full 2 s after it. The upper bound
    // leaves one second for the call itself to run.
    const auto before = Context::Clock::now();
    Call(api, e, "term=a&timeout=2");
    ASSERT_TRUE(b.last_deadline);
    EXPECT_GE(*b.last_deadline - before, std::chrono::seconds(2));
    EXPECT_LT(*b.last_deadline - before, std::chrono::seconds(3));
  }
  Call(api, Endpoint{&ops::Get(ops::Id::kExact)},
       "term=a&timeout=99999999999999");  // clamped, not overflowed
  // That many seconds is about 10^23 ns, far beyond the 9.2 * 10^18 that 64 bits hold. A wrapped
  // value could land in the past, so a deadline over a year ahead shows the clamp worked.
  EXPECT_GT(*b.last_deadline - Context::Clock::now(), std::chrono::hours(24 * 365));
}

TEST(Api, BodiesOfLookups) {
  FakeBackend b;
  const Api api(b, TestDefaults());
  EXPECT_EQ(Call(api, Endpoint{&ops::Get(ops::Id::kExact)}, "term=none").body, "{\"results\":[]}\n");
  b.records = {{"ko-en", "사전", "wiki", 2, "Tom & Jerry <i>", {{"naver", "a<b"}}}};
  EXPECT_EQ(
      Call(api, Endpoint{&ops::Get(ops::Id::kExact)}, "term=x").body,
      "{\"results\":[{\"group\":\"ko-en\",\"headword\":\"사전\",\"source_dict\":\"wiki\",\"overlap_count\":2,"
      "\"definition\":\"Tom & Jerry "
      "<i>\",\"duplicates\":[{\"source_dict\":\"naver\",\"definition\":\"a<b\"}]}]}\n");
  // A body of many megabytes, with text that grows when escaped, is
  // written whole.
  b.records.assign(1500, {"ko-en", "\"q\"", "wiki", 1, std::string(1000, '\x01'), {{"naver", "\\"}}});
  // Each definition is 1000 control bytes, written as six characters each, so 1500 records come to
  // some 9 MB. The expected text comes from the renderer itself: this checks that the body is
  // complete and ends in one newline, not the format.
  std::string want;
  render::AppendPayloadJson(want, b.records, {});
  want.push_back('\n');
  EXPECT_EQ(Call(api, Endpoint{&ops::Get(ops::Id::kExact)}, "term=x").body, want);
}

TEST(Api, Suggestions) {
  FakeBackend b;
  const Api api(b, TestDefaults());
  EXPECT_EQ(Call(api, Endpoint{&ops::Get(ops::Id::kSuggest)}, "term=none").body, "{\"results\":[]}\n");
  // The fields left unset show up in the body as overlap_count 0 and form false. The normalized
  // headword is set but is not part of the answer.
  b.suggestions = {{.headword = "사전", .normalized_headword = "사전", .distance = 1, .overlap_count = 3},
                   {.headword = "<먹다>", .normalized_headword = "<먹다>", .distance = 3, .form = true}};
  const Response r = Call(api, Endpoint{&ops::Get(ops::Id::kSuggest)},
                          "term=+%EC%82%AC%EC%9E%94+&limit=2&group=en-ko&timeout=3");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body,
            "{\"results\":[{\"headword\":\"사전\",\"distance\":1,\"overlap_count\":3,\"form\":false},"
            "{\"headword\":\"<먹다>\",\"distance\":3,\"overlap_count\":0,\"form\":true}]}\n");
  ASSERT_TRUE(b.last_suggest);
  // The escaped term arrives decoded and without the spaces that the two `+` signs stood for.
  EXPECT_EQ(b.last_suggest->term, "사잔");
  EXPECT_EQ(b.last_suggest->group, "en-ko");
  EXPECT_EQ(b.last_suggest->limit, 2);
  EXPECT_EQ(b.last_suggest->source_prefix, "wiki");
  EXPECT_LT(*b.last_deadline - Context::Clock::now(), std::chrono::seconds(4));
}

TEST(Api, BackendErrorIs500WithItsText) {
  FakeBackend b;
  b.failure = Error("query entries: fts5: syntax error near \"\"\"");
  const Api api(b, TestDefaults());
  for (const Endpoint e : {Endpoint{&ops::Get(ops::Id::kGroups)}, Endpoint{&ops::Get(ops::Id::kExact)},
                           Endpoint{&ops::Get(ops::Id::kMeaning)}, Endpoint{&ops::Get(ops::Id::kSuggest)}}) {
    // The query carries both `term` and `query`, so every endpoint in the list passes its
    // parameter check and gets as far as the failing backend.
    const Response r = Call(api, e, "term=a&query=%22");
    EXPECT_EQ(r.status, 500u);
    EXPECT_EQ(r.body, "{\"error\":\"query entries: fts5: syntax error near \\\"\\\"\\\"\"}\n");
  }
  // The health check stays 200 while the backend fails, because it does not depend on it.
  EXPECT_EQ(Call(api, Endpoint{}, "").status, 200u);
}

}  // namespace
}  // namespace quillix::rest
