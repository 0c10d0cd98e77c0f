/*
 * Tests AppendJsonString in two ways: against a table of hand-written results, and against a slow
 * reference writer on random strings made of valid and broken UTF-8 pieces. The reference walks
 * the text with utf8::DecodeAt, so the second test also relies on that decoder.
 */
#include "base/json_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace quillix {
namespace {

// `want` includes the surrounding quotes.
struct StringCase {
  std::string in;
  bool escape_html;
  std::string want;
};

TEST(AppendJsonString, EscapesLikeTheConsoleAndServers) {
  const StringCase cases[] = {
      {"", false, R"("")"},
      {"plain 사전", false, "\"plain 사전\""},
      {"q\"b\\s/", false, R"("q\"b\\s/")"},
      {"\b\f\n\r\t", false, R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), false, "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a href=\"x\">&</a>", false, R"("<a href=\"x\">&</a>")"},
      {"<a>&</a>", true, R"("\u003ca\u003e\u0026\u003c/a\u003e")"},
      {"\u2027\u2028\u2029\u202a", false, "\"\u2027\\u2028\\u2029\u202a\""},
      {"a\xff"
       "b",
       false, R"("a\ufffdb")"},
      {"\xe2\x82", false, R"("\ufffd\ufffd")"},            // truncated sequence: one per byte
      {"\xc0\xaf", false, R"("\ufffd\ufffd")"},            // overlong
      {"\xed\xa0\x80", false, R"("\ufffd\ufffd\ufffd")"},  // surrogate
      {"\xef\xbf\xbd\xf0\x9f\x93\x98", false, "\"\xef\xbf\xbd\xf0\x9f\x93\x98\""},
      // Plain runs between escapes, at both ends.
      {"\"ab\n사전\xff<c>\u2028d\\", true, R"("\"ab\n사전\ufffd\u003cc\u003e\u2028d\\")"},
  };
  for (const auto& c : cases) {
    // Starts with text in `out` to show that the function appends and does not overwrite.
    std::string out = "x";
    AppendJsonString(out, c.in, c.escape_html);
    EXPECT_EQ(out, "x" + c.want) << c.in;
  }
}

// The escaping rule one code point at a time, as the reference for the
// writer's run-at-a-time scan.
std::string ReferenceJsonString(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    char buf[8];
    // The size tells the two cases apart: an invalid byte decodes to the replacement character
    // with size 1, a genuine U+FFFD has size 3.
    if (d.size == 1 && d.cp == utf8::kReplacement) {
      out += "\\ufffd";
    } else if (d.cp == '"' || d.cp == '\\') {
      out += '\\';
      out += static_cast<char>(d.cp);
    } else if (d.cp < 0x20 || d.cp == 0x2028 || d.cp == 0x2029) {
      const char* named = d.cp == '\b'   ? "\\b"
                          : d.cp == '\f' ? "\\f"
                          : d.cp == '\n' ? "\\n"
                          : d.cp == '\r' ? "\\r"
                          : d.cp == '\t' ? "\\t"
                                         : nullptr;
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(d.cp));
      out += named ? named : buf;
    } else {
      out += s.substr(i, d.size);
    }
    i += d.size;
  }
  return out + "\"";
}

// Random strings over the byte sequences where UTF-8 validation has edges.
TEST(AppendJsonString, AgreesWithThePerCodePointRuleOnRandomBytes) {
  // Pairs from both sides of a limit, such as e0 a0 80, the lowest valid three-byte form, and e0
  // 9f bf, which is overlong. Pieces can also join up: df followed by 80 makes the valid U+07C0.
  const char* const kPieces[] = {"a",
                                 " ",
                                 "\"",
                                 "\\",
                                 "\n",
                                 "\x01",
                                 "\x7f",
                                 "\xc2\x80",
                                 "\xc1\xbf",
                                 "\xdf",
                                 "\xe0\xa0\x80",
                                 "\xe0\x9f\xbf",
                                 "\xed\x9f\xbf",
                                 "\xed\xa0\x80",
                                 "\xe2\x80\xa8",
                                 "\xe2\x80\xa9",
                                 "\xe2\x80\xaa",
                                 "\xef\xbf\xbd",
                                 "\xf0\x90\x80\x80",
                                 "\xf0\x8f\xbf\xbf",
                                 "\xf4\x8f\xbf\xbf",
                                 "\xf4\x90\x80\x80",
                                 "\xf5",
                                 "\x80",
                                 "\xbf",
                                 "\xe4\xb8",
                                 "사"};
  // The fixed seed gives the same strings in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    // `k` is drawn once per string, from 0 to 7 pieces, so the empty string comes up as well.
    for (std::size_t k = rng() % 8; k > 0; --k) s += kPieces[rng() % std::size(kPieces)];
    std::string out;
    // HTML escaping stays off because the reference has no rule for it.
    AppendJsonString(out, s, false);
    ASSERT_EQ(out, ReferenceJsonString(s)) << testing::PrintToString(s);
  }
}

}  // namespace
}  // namespace quillix
