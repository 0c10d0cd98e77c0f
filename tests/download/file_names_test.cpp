/*
 * Checks the rules that turn names from an archive or a release into local file names. Database
 * entries are reduced to their last path element, archive names are taken whole or refused, and
 * directory entries are recognised by name or by host attributes.
 */
#include <gtest/gtest.h>

#include "download/files.h"

namespace quillix::download {
namespace {

TEST(DatabaseFileName, LastElementOfDbEntriesOnly) {
  // The explicit lengths keep the embedded NUL, where a plain literal would end. "a.db\0/../b.db"
  // has 13 bytes and gives its last element, b.db. In "nul\0.db" the NUL is inside that element,
  // so the name is refused: a C path would stop at "nul".
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"ko.db", "ko.db"},
      {"data/nested/deep/en.DB", "en.DB"},
      {"../../x.db", "x.db"},
      {"/etc/abs.db", "abs.db"},
      {"..\\..\\win.db", "win.db"},
      {"C:\\Users\\me\\drive.db", "drive.db"},
      {"C:drive-relative.db", "drive-relative.db"},
      {"c:", std::nullopt},
      {"dir.db/", "dir.db"},  // trailing separators are ignored; directories are told apart before
      {"readme.txt", std::nullopt},
      {"x.db.zip", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"..db", "..db"},
      {std::string("a.db\0/../b.db", 13), "b.db"},
      {std::string("nul\0.db", 7), std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(DatabaseFileName(name), want) << name;
}

TEST(DatabaseFileName, TrailingSeparatorsGiveTheElementBefore) {
  EXPECT_EQ(DatabaseFileName("a/b.db//"), "b.db");
  EXPECT_EQ(DatabaseFileName("a\\b.db\\"), "b.db");
}

TEST(IsDirectoryEntry, NameOrHostAttributes) {
  struct Case {
    std::string name;
    std::uint8_t host;
    std::uint32_t attributes;
    bool want;
  };
  // Hosts 3 and 19 are judged by the Unix mode in the upper 16 bits, hosts 0, 10 and 14 by the DOS
  // bit 0x10. A trailing slash decides even against the mode of a regular file.
  const std::vector<Case> cases = {
      {"dir/", 3, 0100644u << 16, true},
      {"dir.db", 3, 040755u << 16, true},
      {"file.db", 3, 0100644u << 16, false},
      {"dir.db", 19, 040755u << 16, true},
      {"dir.db", 0, 0x10, true},
      {"dir.db", 10, 0x10, true},
      {"dir.db", 14, 0x10, true},
      {"file.db", 0, 0x20, false},
      {"dir.db", 3, 0x10, false},  // DOS attribute bits mean nothing for a Unix host
      {"dir.db", 7, 0x10, false},  // nor for hosts of other kinds
  };
  for (const auto& c : cases) {
    // The cast prints the host as a number, since a uint8_t would print as a character.
    EXPECT_EQ(IsDirectoryEntry(c.name, c.host, c.attributes), c.want) << c.name << " host " << int(c.host);
  }
}

TEST(ArchiveFileName, OnlyPlainVisibleZipNames) {
  // Unlike a database entry, a name with a path is refused, not shortened. The last row ends in
  // .zip but would open x.so as a C path.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"dict.zip", "dict.zip"},
      {"Ko-En Dict.ZIP", "Ko-En Dict.ZIP"},
      {"x..zip", "x..zip"},
      {".bashrc", std::nullopt},
      {".hidden.zip", std::nullopt},
      {".zip", std::nullopt},
      {"quillix-download.so", std::nullopt},
      {"dict.zip.so", std::nullopt},
      {"dict", std::nullopt},
      {"a/b.zip", std::nullopt},
      {"a\\b.zip", std::nullopt},
      {"../up.zip", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {std::string("x.so\0.zip", 9), std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(ArchiveFileName(name), want) << name;
}

}  // namespace
}  // namespace quillix::download
