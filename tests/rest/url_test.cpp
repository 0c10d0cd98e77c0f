// URL pieces: clean paths, escapes and query pairs.
#include "rest/url.h"

#include <gtest/gtest.h>

namespace quillix::rest {
namespace {

TEST(CleanPath, Table) {
  // A trailing slash survives cleaning, but a final ".." leaves none: "/a/b/.." gives "/a". Going
  // up from the root stays at the root, and "..." is an ordinary name.
  const std::pair<std::string, std::string> cases[] = {
      {"", "/"},
      {"/", "/"},
      {"/exact", "/exact"},
      {"/exact/", "/exact/"},
      {"//exact", "/exact"},
      {"/a//b///", "/a/b/"},
      {"/./exact", "/exact"},
      {"/a/../exact", "/exact"},
      {"/../../exact", "/exact"},
      {"/a/b/..", "/a"},
      {"/a/..", "/"},
      {"/a/../", "/"},
      {"exact", "/exact"},
      {"/...", "/..."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CleanPath(in), want) << in;
}

TEST(Unescape, DecodesAndRefusesBrokenEscapes) {
  // The flag decides whether + means a space. An escaped plus, %2B, stays a plus even then.
  EXPECT_EQ(Unescape("a%20b+c%2B", true), "a b c+");
  EXPECT_EQ(Unescape("a+b", false), "a+b");
  EXPECT_EQ(Unescape("%EC%82%AC", true), "사");
  for (const char* bad : {"%", "%2", "%zz", "a%g1", "%%"}) EXPECT_FALSE(Unescape(bad, true)) << bad;
}

TEST(EscapePath, KeepsPathCharactersAndEscapesTheRest) {
  EXPECT_EQ(EscapePath("/a-b_c.~/x:y@z"), "/a-b_c.~/x:y@z");
  // Characters outside ASCII are escaped byte by byte, so the last one becomes three escapes.
  // Escaping CR and LF keeps the result on one header line.
  EXPECT_EQ(EscapePath("/a b?#%\r\n사"), "/a%20b%3F%23%25%0D%0A%EC%82%AC");
}

TEST(QueryValues, FirstValueAndDroppedPairs) {
  // Pairs are split at & alone, and a semicolon in a pair makes it count as absent. First gives ""
  // both for a missing name and for an empty value, so callers can't tell them apart.
  const auto q = QueryValues::Parse("term=a&term=b&bad=%zz&x;y=1&&empty=&=v&plus=a+b&flag&group=%20ko-en");
  EXPECT_EQ(q.First("term"), "a");
  EXPECT_EQ(q.First("bad"), "");  // the pair with a broken escape counts as absent
  EXPECT_EQ(q.First("x;y"), "");
  EXPECT_EQ(q.First("empty"), "");
  EXPECT_EQ(q.First(""), "v");
  EXPECT_EQ(q.First("plus"), "a b");
  EXPECT_EQ(q.First("flag"), "");
  EXPECT_EQ(q.First("group"), " ko-en");
  EXPECT_EQ(q.First("missing"), "");
  // A dropped first pair lets a later, valid one count.
  EXPECT_EQ(QueryValues::Parse("term=%x&term=b").First("term"), "b");
}

}  // namespace
}  // namespace quillix::rest
