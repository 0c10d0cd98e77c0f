// How tools are announced, how their arguments are read and how their
// results are shaped.
#include <gtest/gtest.h>

#include <cmath>

#include "mcp/arguments.h"
#include "mcp/server.h"

namespace quillix::mcp {
namespace {

using nlohmann::json;

// Checks the tool layer without a session: the JSON that announces tools, the readers that take
// one argument out of a JSON value, and the JSON built from a tool's result. The readers are tried
// with tables of raw JSON values, including wrong types and values that are no object.
// RequiredString reports an error for a bad argument, while IntOr, BoolOr and StringOr return the
// caller's default.
TEST(ToolTest, ListsToolsByNameWithSchemaAndHints) {
  Server s("n", "v");
  const auto none = [](const Context&, const json&) { return ToolResult{}; };
  s.AddTool(
      {.name = "zeta",
       .description = "Z.",
       .params = {{"term", ParamType::kString, "The term.", true},
                  {"limit", ParamType::kNumber, "How many.", false},
                  {"ranked", ParamType::kBoolean, "Ranked?", false}},
       .annotations = {.read_only = true, .destructive = false, .idempotent = true, .open_world = false}},
      none);
  s.AddTool({.name = "alpha", .description = "A.", .params = {}, .annotations = {}}, none);
  // Both sides are parsed, so the order of keys does not matter, but the order of the array does:
  // alpha must come first although it was added last. Its empty annotations show the defaults,
  // destructive and open-world true, the other two false.
  EXPECT_EQ(json::parse(s.ListTools()), json::parse(R"({"tools":[
    {"name":"alpha","description":"A.",
     "inputSchema":{"type":"object","properties":{},"required":[]},
     "annotations":{"readOnlyHint":false,"destructiveHint":true,"idempotentHint":false,"openWorldHint":true}},
    {"name":"zeta","description":"Z.",
     "inputSchema":{"type":"object","properties":{
        "term":{"type":"string","description":"The term."},
        "limit":{"type":"number","description":"How many."},
        "ranked":{"type":"boolean","description":"Ranked?"}},"required":["term"]},
     "annotations":{"readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,"openWorldHint":false}}]})"));
}

TEST(ToolTest, RequiredStringTakesOnlyStrings) {
  // The "!" keeps an expected error apart from an expected value, so one column serves both. An
  // empty string is a valid value, whereas null, a list or an object without the key all count as
  // not found.
  struct Case {
    const char* args;
    const char* want;  // value, or "!" + error
  } cases[] = {
      {R"({"term":""})", ""},
      {R"({"term":"  x "})", "  x "},
      {R"({})", "!required argument \"term\" not found"},
      {R"(null)", "!required argument \"term\" not found"},
      {R"(["term"])", "!required argument \"term\" not found"},
      {R"({"term":5})", "!argument \"term\" is not a string"},
      {R"({"term":null})", "!argument \"term\" is not a string"},
  };
  for (const auto& c : cases) {
    auto got = RequiredString(json::parse(c.args), "term");
    EXPECT_EQ(got ? *got : "!" + got.error().message(), c.want) << c.args;
  }
}

// The default is 7, which no readable value in the table yields, so a 7 always means the value was
// refused. Numbers are cut towards zero, -2.9 to -2, but a string must be a whole decimal integer,
// so "3.5" is refused. INT64_MAX is accepted and one more is refused, both as a number and as a
// string, not wrapped or clamped.
TEST(ToolTest, IntOrCutsNumbersAndReadsDecimalStrings) {
  struct Case {
    const char* value;
    std::int64_t want;
  } cases[] = {
      {"2.9", 2},
      {"-2.9", -2},
      {"0", 0},
      {"-1", -1},
      {R"("3")", 3},
      {R"("-4")", -4},
      {R"("+5")", 5},
      {R"("3.5")", 7},
      {R"("0x10")", 7},
      {R"(" 3")", 7},
      {R"("")", 7},
      {"true", 7},
      {"null", 7},
      {"[1]", 7},
      {"1e30", 7},
      {"-1e30", 7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 7},
      {R"("9223372036854775808")", 7},
      {R"("-9223372036854775808")", INT64_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntOr(json::parse(std::string(R"({"n":)") + c.value + "}"), "n", 7), c.want) << c.value;
  }
  // A missing key and a value that is no object give the default too.
  EXPECT_EQ(IntOr(json::parse("{}"), "n", 7), 7);
  EXPECT_EQ(IntOr(json::parse("3"), "n", 7), 7);
}

// Where a value is understood, the default is the opposite of the wanted result, so the result
// cannot come from the default. Where it is not, as with "yes", "tRUE" or null, the two are equal.
// Any number but zero is true, even -0.5.
TEST(ToolTest, BoolOrFollowsTheBooleanWords) {
  struct Case {
    const char* value;
    bool def, want;
  } cases[] = {
      {"true", false, true},       {"false", true, false},     {"1", false, true},
      {"0.0", true, false},        {"-0.5", false, true},      {R"("True")", false, true},
      {R"("t")", false, true},     {R"("TRUE")", false, true}, {R"("F")", true, false},
      {R"("0")", true, false},     {R"("yes")", false, false}, {R"("on")", true, true},
      {R"("tRUE")", false, false}, {"null", true, true},       {"{}", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoolOr(json::parse(std::string(R"({"b":)") + c.value + "}"), "b", c.def), c.want) << c.value;
  }
}

// An empty string that is present wins over the default, and spaces are kept as sent.
TEST(ToolTest, StringOrTakesOnlyStrings) {
  EXPECT_EQ(StringOr(json::parse(R"({"g":""})"), "g", "def"), "");
  EXPECT_EQ(StringOr(json::parse(R"({"g":" ko "})"), "g", "def"), " ko ");
  EXPECT_EQ(StringOr(json::parse(R"({"g":5})"), "g", "def"), "def");
  EXPECT_EQ(StringOr(json::parse(R"({"g":null})"), "g", "def"), "def");
  EXPECT_EQ(StringOr(json::parse("null"), "g", "def"), "def");
}

// The result's text and structured content are the same bytes, those of
// the line: compact, with <, > and & escaped.
TEST(ToolTest, ResultCarriesTheObjectAsTextAndStructuredContent) {
  const std::string object = R"({"results":[{"z":1,"a":"\u003cb\u003e \u0026 \u2028 é"}]})";
  EXPECT_EQ(ResultJson(JsonResult(object)),
            R"({"content":[{"text":"{\"results\":[{\"z\":1,\"a\":\"\\u003cb\\u003e \\u0026 \\u2028 é\"}]}",)"
            R"("type":"text"}],"structuredContent":)" +
                object + "}");
  // Here the message is plain text, so "<" is escaped once, as the result is written. An error has
  // no structured content.
  EXPECT_EQ(ResultJson(ErrorResult("it failed", Error("a <b>"))),
            R"({"content":[{"text":"it failed: a \u003cb\u003e","type":"text"}],"isError":true})");
}

// A title and an output schema are listed when the tool has them.
TEST(ToolTest, ListsTitleAndOutputSchema) {
  Server s("n", "v");
  // Parameters and annotations are left out and take their defaults. The schema is given as text
  // but must be listed as an object, not as a quoted string.
  s.AddTool({.name = "t", .description = "T.", .title = "The tool", .output_schema = R"({"type":"object"})"},
            [](const Context&, const json&) { return ToolResult{}; });
  EXPECT_EQ(s.ListTools(),
            R"({"tools":[{"annotations":{"destructiveHint":true,"idempotentHint":false,"openWorldHint":true,)"
            R"("readOnlyHint":false},"description":"T.","inputSchema":{"properties":{},"required":[],)"
            R"("type":"object"},"name":"t","outputSchema":{"type":"object"},"title":"The tool"}]})");
}

}  // namespace
}  // namespace quillix::mcp
