/*
 * Checks by table that AbsolutePath joins relative names to the working directory and that
 * DirectoryOf cuts a path down to its folder.
 */
#include "base/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quillix {
namespace {

TEST(AbsolutePath, AgainstTheWorkingDirectoryAndCleaned) {
  std::string cwd(4096, '\0');
  ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
  // getcwd ends its text with a NUL; uncut, the rest of the 4096 bytes would stay in the expected
  // paths.
  cwd.resize(cwd.find('\0'));
  const struct {
    std::string in;
    // When false, an absolute input comes back untouched, but a relative one is still joined and
    // cleaned: rel/../x gives x below the working directory.
    bool clean_absolute;
    std::string want;
  } cases[] = {
      {"dicts", true, cwd + "/dicts"},
      {"./a//b/../c/", true, cwd + "/a/c"},
      {".", true, cwd},
      {"/x//y/./../z/", true, "/x/z"},
      {"/../..", true, "/"},
      {"/x//y/../z/", false, "/x//y/../z/"},
      {"rel/../x", false, cwd + "/x"},
  };
  for (const auto& c : cases) {
    auto got = AbsolutePath(c.in, c.clean_absolute);
    ASSERT_TRUE(got) << c.in;
    EXPECT_EQ(*got, c.want) << c.in;
  }
}

TEST(DirectoryOf, TheFolderPart) {
  const std::pair<std::string, std::string> cases[] = {
      {"a/b/c.db", "a/b"}, {"/c.db", "/"}, {"c.db", "."}, {"/x/", "/x"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(DirectoryOf(in), want) << in;
}

}  // namespace
}  // namespace quillix
