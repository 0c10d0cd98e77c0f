/*
 * Checks how a release's digest text becomes bare lowercase SHA-256 hex. Text that names no sha256
 * gives an empty optional, while a malformed sha256 value gives an error.
 */
#include <gtest/gtest.h>

#include "download/fetch.h"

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
  // The last value has 62 hex digits plus two raw bytes, 64 characters in all, so a length check
  // alone would accept it.
  for (const std::string& bad :
       {std::string("sha256:"), std::string("sha256"), "sha256:" + hex + "0", "sha256:" + hex.substr(1),
        "sha256:" + std::string(64, 'g'), "sha256: " + hex, "Sha256:" + hex.substr(2) + "\x1b["}) {
    auto r = Sha256FromDigest(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().message().starts_with("malformed digest \"")) << r.error().message();
  }
}

}  // namespace
}  // namespace quillix::download
