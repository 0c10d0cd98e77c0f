// The query parameter readers and their fallbacks.
#include "rest/params.h"

#include <gtest/gtest.h>

#include "base/context.h"

namespace quillix::rest {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(ResolvePositive, Table) {
  // Decoding comes first: `+5` is " 5" and gives 5, while `+-5` is " -5" and falls back. Numbers
  // are decimal, so 010 is ten. The largest 64-bit value is accepted, and one more gives the
  // default rather than a clamped value.
  const std::pair<std::string, std::int64_t> cases[] = {
      {"limit=0", 20},
      {"limit=-3", 20},
      {"limit=abc", 20},
      {"limit=1e3", 20},
      {"", 20},
      {"limit=", 20},
      {"limit=+5", 5},
      {"limit=%207%20", 7},
      {"limit=+-5", 20},
      {"limit=-", 20},
      {"limit=0x10", 20},
      {"limit=1_000", 20},
      {"limit=010", 10},
      {"limit=5&limit=9", 5},
      {"limit=9223372036854775807", INT64_MAX},
      {"limit=9223372036854775808", 20},
  };
  for (const auto& [query, want] : cases)
    EXPECT_EQ(ResolvePositive(QueryValues::Parse(query), "limit", 20), want) << query;
}

TEST(ResolveTimeout, SecondsDefaultAndClamp) {
  const nanoseconds def = seconds(60);
  // The number is whole seconds. Zero, negative and fractional values are treated like a missing
  // parameter and give the default.
  EXPECT_EQ(ResolveTimeout(QueryValues::Parse("timeout=2"), def), seconds(2));
  for (const char* q : {"timeout=0", "timeout=-1", "timeout=1.5", "timeout=x", ""})
    EXPECT_EQ(ResolveTimeout(QueryValues::Parse(q), def), def) << q;
  // Beyond a century a deadline is as good as none (and never overflows).
  EXPECT_EQ(ResolveTimeout(QueryValues::Parse("timeout=3153600000"), def), seconds(3153600000));
  // One second past the limit is clamped. The second value is the first whole second whose count
  // in nanoseconds no longer fits 64 bits, so the clamp must come before the conversion.
  for (const char* q : {"timeout=3153600001", "timeout=9223372037", "timeout=9223372036854775807"})
    EXPECT_EQ(ResolveTimeout(QueryValues::Parse(q), def), kMaxTimeout) << q;
}

TEST(ResolveBool, Table) {
  // Case is ignored, and trimming covers Unicode spaces such as U+00A0 and U+3000, not just ASCII
  // ones.
  const std::pair<std::string, bool> cases[] = {
      {"1", true},      {"y", true},  {"on", true},      {" on ", true}, {"YES", true},
      {"True", true},   {"0", false}, {"n", false},      {"no", false},  {"OFF", false},
      {"false", false}, {"t", false}, {"ranked", false}, {"", false},    {"\u00a0yes\u3000", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ResolveBool(text, false), want) << text;
  // The table runs with a default of false, so it cannot tell a recognised "no" from an unknown
  // word. With a default of true they differ: "maybe" gives the default, "no" gives false.
  EXPECT_TRUE(ResolveBool("maybe", true));
  EXPECT_FALSE(ResolveBool("no", true));
}

TEST(ResolveText, TrimmedOrDefault) {
  // A value that is blank after trimming counts as absent. Tabs are trimmed as well as spaces.
  EXPECT_EQ(ResolveText(QueryValues::Parse("group=+en-ko+"), "group", "ko-en"), "en-ko");
  EXPECT_EQ(ResolveText(QueryValues::Parse("group=%20%20"), "group", "ko-en"), "ko-en");
  EXPECT_EQ(ResolveText(QueryValues::Parse(""), "group", " d "), " d ");  // the default is not trimmed
  EXPECT_EQ(ResolveText(QueryValues::Parse("source_prefix=%09wiki"), "source_prefix", "lingoes"), "wiki");
  EXPECT_EQ(ResolveText(QueryValues::Parse("source_prefix="), "source_prefix", "lingoes"), "lingoes");
}

}  // namespace
}  // namespace quillix::rest
