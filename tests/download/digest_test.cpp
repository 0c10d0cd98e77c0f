#include <gtest/gtest.h>

#include "download/fetch.h"
#include "download/safe_text.h"

namespace quillix::download {
namespace {

TEST(Digest, Sha256MustBeWellFormedOthersAreUnchecked) {
  const std::string hex(64, 'a');
  EXPECT_EQ(Sha256FromDigest("sha256:" + hex), hex);
  EXPECT_EQ(Sha256FromDigest(" SHA256:" + std::string(64, 'A') + " "), hex);
  for (const std::string& unchecked :
       {std::string(), std::string(" "), "sha512:" + hex, hex, std::string("md5:x")}) {
    auto r = Sha256FromDigest(unchecked);
    ASSERT_TRUE(r) << unchecked;
    EXPECT_EQ(*r, std::nullopt) << unchecked;
  }
  for (const std::string& bad :
       {std::string("sha256:"), std::string("sha256"), "sha256:" + hex + "0", "sha256:" + hex.substr(1),
        "sha256:" + std::string(64, 'g'), "sha256: " + hex, "Sha256:" + hex.substr(2) + "\x1b["}) {
    auto r = Sha256FromDigest(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().message().starts_with("malformed digest \"")) << r.error().message();
  }
}

TEST(TerminalSafe, ControlsAndBrokenUtf8Replaced) {
  EXPECT_EQ(TerminalSafe("plain 사전 text"), "plain 사전 text");
  EXPECT_EQ(TerminalSafe("a\x1b[2Jb\rc\x7f"
                         "d\xc2\x9b"
                         "e\xff"),
            "a\uFFFD[2Jb\uFFFDc\uFFFDd\uFFFDe\uFFFD");
  EXPECT_EQ(TerminalSafe("line\nnext\tcol"), "line\uFFFDnext\uFFFDcol");
  EXPECT_EQ(TerminalSafe("line\nnext\tcol\x1b", true), "line\nnext\tcol\uFFFD");
}

}  // namespace
}  // namespace quillix::download
