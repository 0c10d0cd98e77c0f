/*
 * Checks the text shown to the user during a download, and the parsing of asset digests. The
 * progress, digest and text cleaning functions are tested apart from each other, without a server
 * or files.
 */
#include "download/progress.h"

#include <gtest/gtest.h>

#include "download/digest.h"
#include "download/safe_text.h"

namespace quillix::download {
namespace {

TEST(Progress, LineShowsBytesTotalAndRate) {
  // A total of 0 or -1 leaves out the total and the percentage. With one, 3 of 12 MiB is 25%, and
  // 3 MiB in 2 seconds is 1.5 MiB/s; zero seconds gives a rate of 0.
  EXPECT_EQ(ProgressLine(512, 0, 1), "  512 B  512 B/s");
  EXPECT_EQ(ProgressLine(3 << 20, 12 << 20, 2), "  3.0 MiB / 12.0 MiB (25%)  1.5 MiB/s");
  EXPECT_EQ(ProgressLine(0, -1, 0), "  0 B  0 B/s");
  EXPECT_EQ(ByteText(std::int64_t{5} << 40), "5.0 TiB");
  EXPECT_EQ(ByteText(1536), "1.5 KiB");
}

TEST(Progress, NothingIsDrawnWhenDisabled) {
  ::testing::internal::CaptureStderr();
  ProgressBar bar(false);
  bar.Start(100);
  bar.Advance(100);
  bar.Finish();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Digest, Sha256MustBeWellFormedOthersAreUnchecked) {
  const std::string hex(64, 'a');
  EXPECT_EQ(Sha256FromDigest("sha256:" + hex), hex);
  EXPECT_EQ(Sha256FromDigest(" SHA256:" + std::string(64, 'A') + " "), hex);
  // Three outcomes are told apart: a digest, success without one, and an error. An absent or
  // different algorithm is the second, so r holds an empty optional.
  for (const std::string& unchecked :
       {std::string(), std::string(" "), "sha512:" + hex, hex, std::string("md5:x")}) {
    auto r = Sha256FromDigest(unchecked);
    ASSERT_TRUE(r) << unchecked;
    EXPECT_EQ(*r, std::nullopt) << unchecked;
  }
  // Blanks are accepted around the digest but not after the colon. The last value has the right
  // length, 62 + 2 = 64, and fails only on its characters.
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
  // The literal is split because a hex escape takes every hex digit that follows: "\x7fd" would be
  // one escape. The two bytes c2 9b encode a single control character and so give one replacement.
  EXPECT_EQ(TerminalSafe("a\x1b[2Jb\rc\x7f"
                         "d\xc2\x9b"
                         "e\xff"),
            "a\uFFFD[2Jb\uFFFDc\uFFFDd\uFFFDe\uFFFD");
  EXPECT_EQ(TerminalSafe("line\nnext\tcol"), "line\uFFFDnext\uFFFDcol");
  // Passing true keeps line breaks and tabs, while the escape character is still replaced.
  EXPECT_EQ(TerminalSafe("line\nnext\tcol\x1b", true), "line\nnext\tcol\uFFFD");
}

}  // namespace
}  // namespace quillix::download
