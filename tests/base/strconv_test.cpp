/*
 * Pins how text becomes a signed 64-bit integer and how a string is quoted with escapes.
 */
#include "base/strconv.h"

#include <gtest/gtest.h>

namespace quillix {
namespace {

TEST(ParseInt, Forms) {
  struct Case {
    const char* in;
    std::expected<std::int64_t, ParseIntError> want;
  };
  // The prefix picks the base, and a bare leading 0 means octal: 010 is 8, while 08 is a syntax
  // error because 8 is no octal digit. Well-formed text that does not fit in 64 bits gives kRange
  // instead, so callers can tell the two apart.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"010", 8},
      {"0x1F", 31},
      {"0XfF", 255},
      {"0o17", 15},
      {"0b101", 5},
      {"-0x10", -16},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::unexpected(ParseIntError::kRange)},
      {"0x8000000000000000", std::unexpected(ParseIntError::kRange)},
      {"", std::unexpected(ParseIntError::kSyntax)},
      {"-", std::unexpected(ParseIntError::kSyntax)},
      {"0x", std::unexpected(ParseIntError::kSyntax)},
      {"08", std::unexpected(ParseIntError::kSyntax)},
      {"1_000", std::unexpected(ParseIntError::kSyntax)},
      {" 1", std::unexpected(ParseIntError::kSyntax)},
      {"12a", std::unexpected(ParseIntError::kSyntax)},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInt(c.in), c.want) << c.in;
}

TEST(Quote, EscapesLikeGoStrconv) {
  EXPECT_EQ(Quote("bogus"), "\"bogus\"");
  EXPECT_EQ(Quote(" JSON "), "\" JSON \"");
  EXPECT_EQ(Quote("a\"b\\c\n\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\t\\x01\\x7f\"");
  // A byte that is not valid UTF-8 is escaped as \xff, while printable Hangul passes through
  // unchanged.
  EXPECT_EQ(Quote("사전\xff"), "\"사전\\xff\"");
  EXPECT_EQ(Quote("\u00a0\u2028"), "\"\\u00a0\\u2028\"");
}

}  // namespace
}  // namespace quillix
