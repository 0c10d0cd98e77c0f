#include "base/utf8.h"

#include <gtest/gtest.h>

namespace quillix {
namespace {

TEST(Utf8, TrimLowerCount) {
  EXPECT_EQ(utf8::TrimSpace("\u3000\t a b \u00a0\n"), "a b");
  EXPECT_EQ(utf8::TrimSpace("\xff "), "\xff");
  EXPECT_EQ(utf8::TrimSpace(" \x85"), "\x85");  // a lone byte is not U+0085
  EXPECT_EQ(utf8::ToLower("Lingoes ÄΣ 사전"), "lingoes äσ 사전");
  EXPECT_EQ(utf8::CountCodePoints("가a\xe3\x81"), 4u);  // a truncated sequence counts per byte
}

}  // namespace
}  // namespace quillix
