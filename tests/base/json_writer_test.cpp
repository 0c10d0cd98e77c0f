/*
 * Checks JSON output by exact text, from a JsonWriter driven call by call and from
 * AppendJsonValue, which renders a parsed nlohmann document. Both write into a string the test
 * owns and accept an indent: with one, each member gets its own line; without one, everything
 * stays on one line. A single call sequence is replayed under two option sets, so the differences
 * come from the options alone.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_writer_ordered.h"

namespace quillix {
namespace {

// Calls nest as in the text: inside an object a Key comes before its value, inside an array values
// stand alone, and each Begin has its End. The string is complete after the last End, with no
// flush.
void WriteSample(JsonWriter& w) {
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  w.BeginObject();
  w.Key("n");
  w.Int(-42);
  w.Key("ok");
  w.Bool(true);
  w.Key("none");
  w.Null();
  // Empty containers must close as [] and {} on their key's line even when indenting.
  w.Key("empty");
  w.BeginArray();
  w.EndArray();
  w.Key("obj");
  w.BeginObject();
  w.EndObject();
  w.EndObject();
  w.String("<s>");
  w.EndArray();
  w.EndObject();
}

TEST(JsonWriter, IndentedAndCompactLayouts) {
  std::string indented;
  JsonWriter wi(indented, {.indent = "  "});
  WriteSample(wi);
  EXPECT_EQ(indented,
            "{\n"
            "  \"results\": [\n"
            "    {\n"
            "      \"n\": -42,\n"
            "      \"ok\": true,\n"
            "      \"none\": null,\n"
            "      \"empty\": [],\n"
            "      \"obj\": {}\n"
            "    },\n"
            "    \"<s>\"\n"
            "  ]\n"
            "}");

  std::string compact;
  JsonWriter wc(compact, {.indent = "", .escape_html = true});
  WriteSample(wc);
  EXPECT_EQ(compact, R"({"results":[{"n":-42,"ok":true,"none":null,"empty":[],"obj":{}},"\u003cs\u003e"]})");
}

TEST(JsonWriter, EmptyRootsAndScalarRoot) {
  std::string out;
  JsonWriter w(out, {.indent = "  "});
  w.BeginArray();
  w.EndArray();
  EXPECT_EQ(out, "[]");

  std::string s;
  JsonWriter ws(s, {.indent = "  "});
  ws.String("a");
  EXPECT_EQ(s, "\"a\"");
}

TEST(AppendJsonValue, KeyOrderFollowsTheContainer) {
  // The keys come as b, a, c: nlohmann::json sorts them to a, b, c, while ordered_json keeps the
  // order of the text.
  const std::string text = R"({"b":1,"a":[true,null,"x<"],"c":{"z":{},"y":[]}})";
  std::string sorted;
  AppendJsonValue(sorted, nlohmann::json::parse(text), {});
  EXPECT_EQ(sorted, R"({"a":[true,null,"x<"],"b":1,"c":{"y":[],"z":{}}})");

  std::string ordered;
  AppendJsonValue(ordered, nlohmann::ordered_json::parse(text), {.indent = "  "});
  EXPECT_EQ(ordered,
            "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null,\n    \"x<\"\n  ],\n"
            "  \"c\": {\n    \"z\": {},\n    \"y\": []\n  }\n}");
}

TEST(AppendJsonValue, NumbersInShortestForm) {
  // 18446744073709551615 is the largest unsigned 64-bit value and must keep every digit, so it
  // cannot pass through a double. 123456789012345678901 no longer fits, is parsed as a double and
  // gives its shortest digits padded with zeros. Exponents start at 1e21 and below 0.000001.
  const std::pair<std::string, std::string> cases[] = {
      {"0", "0"},
      {"-7", "-7"},
      {"18446744073709551615", "18446744073709551615"},
      {"1.5", "1.5"},
      {"100.0", "100"},
      {"0.000001", "0.000001"},
      {"1e-7", "1e-7"},
      {"1.25e-10", "1.25e-10"},
      {"1e21", "1e+21"},
      {"-0.5", "-0.5"},
      {"-0.0", "-0"},
      {"12345.678", "12345.678"},
      {"123456789012345678901", "123456789012345680000"},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    AppendJsonValue(out, nlohmann::json::parse(in), {});
    EXPECT_EQ(out, want) << in;
  }
}

}  // namespace
}  // namespace quillix
