/*
 * Runs argument lists through an option set and checks the parsed values, the leftover arguments
 * and the exact text printed. Each case builds a new harness, because parsed values stay in the
 * set and printed text piles up in its buffer. A successful parse prints nothing, a failed one
 * prints its message and then the listing, and a help request prints the listing alone.
 */
#include "cli/flags.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillix::cli {
namespace {

// An option set like a lookup command's, writing its messages to a buffer.
struct Harness {
  // open_memstream stores the addresses of buf and len and writes through them, so both must be
  // declared before out and the harness must stay in place while the stream is open.
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  FlagSet fs{"meaning", out};
  std::string* query = fs.String("query", "", "FTS query");
  std::int64_t* limit = fs.Int("limit", 20, "max results");
  bool* fast = fs.Bool("fast", true, "fast FTS mode (default)");
  bool* ranking = fs.Bool("ranking", false, "ranked FTS mode (slower, more precise)");
  std::string* output = fs.String("output", "rich", "output mode: rich|plain|md|json|xml");

  ~Harness() {
    // Closing the stream may still update buf, so the buffer is freed only afterwards; it was
    // allocated by the stream but belongs to the caller.
    std::fclose(out);
    std::free(buf);
  }
  std::string Printed() {
    // buf and len are only up to date after a flush or a close.
    std::fflush(out);
    return std::string(buf, len);
  }
};

// Options are sorted by name, not by order of definition. Defaults of false and of the empty
// string are left out, so -ranking and -query show none; string defaults are quoted, and a bool
// shows no type name.
constexpr const char* kListing =
    "Usage of meaning:\n"
    "  -fast\n    \tfast FTS mode (default) (default true)\n"
    "  -limit int\n    \tmax results (default 20)\n"
    "  -output string\n    \toutput mode: rich|plain|md|json|xml (default \"rich\")\n"
    "  -query string\n    \tFTS query\n"
    "  -ranking\n    \tranked FTS mode (slower, more precise)\n";

TEST(FlagSet, ListingIsSortedWithDefaults) {
  Harness h;
  EXPECT_EQ(h.fs.Listing(), kListing);
}

TEST(FlagSet, ParsesValuesAndStopsAtFirstNonOption) {
  struct Case {
    std::vector<std::string> args;
    std::string query;
    std::int64_t limit;
    bool fast, ranking;
    std::vector<std::string> rest;
  };
  // A string option takes the next argument even if it starts with a dash, so --query -x gives
  // "-x". A bool takes a value only after "=", so in "--ranking word" the word ends parsing and
  // --limit 3 stays in the rest, leaving limit at 20. "--" is dropped from the rest, but a single
  // "-" is kept.
  const Case cases[] = {
      {{"--query", "-x", "-limit=5"}, "-x", 5, true, false, {}},
      {{"-query=a=b", "--ranking", "word", "--limit", "3"}, "a=b", 20, true, true, {"word", "--limit", "3"}},
      {{"--fast=false", "--", "--limit", "3"}, "", 20, false, false, {"--limit", "3"}},
      {{"--limit", "010", "-", "x"}, "", 8, true, false, {"-", "x"}},
      {{"--limit", "0x10", "--limit=-0b11"}, "", -3, true, false, {}},
      {{"--fast=F", "--ranking=TRUE", "--limit=0o17"}, "", 15, false, true, {}},
  };
  for (const auto& c : cases) {
    Harness h;
    ASSERT_TRUE(h.fs.Parse(c.args)) << c.args[0];
    EXPECT_EQ(*h.query, c.query);
    EXPECT_EQ(*h.limit, c.limit);
    EXPECT_EQ(*h.fast, c.fast);
    EXPECT_EQ(*h.ranking, c.ranking);
    EXPECT_EQ(h.fs.Args(), c.rest);
    EXPECT_EQ(h.Printed(), "");
  }
}

TEST(FlagSet, FailuresPrintMessageAndListing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Names are reported with one dash however many were typed. Bad values are quoted with escapes,
  // so a tab or a stray byte cannot garble the message.
  const Case cases[] = {
      {{"--group", "x"}, "flag provided but not defined: -group"},
      {{"--query"}, "flag needs an argument: -query"},
      {{"--limit", "abc"}, "invalid value \"abc\" for flag -limit: parse error"},
      {{"--limit=9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -limit: value out of range"},
      {{"--limit", "08"}, "invalid value \"08\" for flag -limit: parse error"},
      {{"--fast=yes"}, "invalid boolean value \"yes\" for -fast: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--limit", "\t\"x\xff"}, "invalid value \"\\t\\\"x\\xff\" for flag -limit: parse error"},
  };
  for (const auto& c : cases) {
    Harness h;
    auto st = h.fs.Parse(c.args);
    ASSERT_FALSE(st) << c.message;
    EXPECT_EQ(st.error().message(), c.message);
    EXPECT_EQ(h.Printed(), c.message + "\n" + kListing);
  }
}

// The harness defines neither h nor help; both are still taken as a help request, which comes back
// as an error of its own kind.
TEST(FlagSet, HelpRequestPrintsOnlyListing) {
  for (const char* arg : {"-h", "-help", "--h", "--help"}) {
    Harness h;
    auto st = h.fs.Parse({arg});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "flag: help requested");
    EXPECT_TRUE(st.error().Is(ErrorKind::kHelpRequested));
    EXPECT_EQ(h.Printed(), kListing);
  }
}

TEST(FlagSet, LastValueWins) {
  Harness h;
  ASSERT_TRUE(h.fs.Parse({"--limit", "5", "--limit=7", "--query", "a", "-query", "b"}));
  EXPECT_EQ(*h.limit, 7);
  EXPECT_EQ(*h.query, "b");
}

}  // namespace
}  // namespace quillix::cli
