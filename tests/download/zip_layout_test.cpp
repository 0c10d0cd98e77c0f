/*
 * Checks how the layout of a ZIP archive is read from bytes built in memory, and which archives
 * are turned away. Reading and the overlap check are separate steps: an archive whose entries
 * share data is still read, and only CheckEntriesApart refuses it.
 */
#include <gtest/gtest.h>

#include "download/archive.h"
#include "support/download/memory_source.h"
#include "zip_writer.h"

namespace quillix::download {
namespace {

using testing::BuildZip;
using testing::ZipItem;

Result<ZipLayout> Layout(const std::string& bytes) {
  MemorySource source(bytes);
  return ReadZipLayout(source);
}

TEST(ZipLayout, EntriesFromLocalHeaderToEndOfData) {
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "zip64" : "classic");
    const std::string zip =
        BuildZip({{.name = "a.db", .data = "alpha"}, {.name = "d/b.db", .data = "beta", .method = 8}}, zip64);
    auto layout = Layout(zip);
    ASSERT_TRUE(layout) << layout.error().message();
    ASSERT_EQ(layout->entries.size(), 2u);
    const ZipRecord& a = layout->entries[0];
    EXPECT_EQ(a.name, "a.db");
    EXPECT_EQ(a.start, 0u);
    EXPECT_EQ(a.size, 5u);
    // A local header has 30 fixed bytes, then the 4-byte name, a 20-byte ZIP64 extra field if
    // used, and 5 bytes of data: 39 in the classic form, 59 with ZIP64.
    EXPECT_EQ(a.end, 30u + 4 + (zip64 ? 20 : 0) + 5);
    EXPECT_EQ(layout->entries[1].start, a.end);
    EXPECT_EQ(layout->directory_start, layout->entries[1].end);
    EXPECT_TRUE(CheckEntriesApart(*layout));
  }
}

TEST(ZipLayout, AmbiguousOrDamagedArchivesAreRefused) {
  const std::string zip = BuildZip({{.name = "a.db", .data = "alpha"}});
  // The end record again, inside a comment of the first: two a reader could take.
  std::string twice = zip;
  // The last two bytes of the 22-byte end record hold the comment length, low byte first. Setting
  // it to 22 makes the copy appended next a proper comment, while that copy still ends the file as
  // a valid record.
  twice[twice.size() - 2] = 22;
  twice += zip.substr(zip.size() - 22);
  std::string no_local = zip;
  // This breaks the local header's signature only; the central directory is intact, so the error
  // can name the entry.
  no_local[0] = 'X';
  const struct {
    std::string name, bytes, error;
  } cases[] = {
      {"not a zip", "<html>not a zip</html>", "not a ZIP archive: no end of central directory record"},
      {"two end records", twice, "more than one end of central directory record: the archive reads two ways"},
      {"no local header", no_local, "entry \"a.db\": no local header"},
      {"cut short", zip.substr(10), "not a ZIP archive: no end of central directory record"},
  };
  for (const auto& c : cases) {
    auto layout = Layout(c.bytes);
    ASSERT_FALSE(layout) << c.name;
    EXPECT_EQ(layout.error().message(), c.error) << c.name;
  }
}

TEST(ZipLayout, SharedBytesAreFound) {
  // "c.db" points at the record of "a.db" with "b.db" listed between them, so comparing only
  // neighbours in list order would miss the overlap.
  std::vector<ZipItem> shared = {
      {.name = "a.db", .data = "alpha"}, {.name = "b.db", .data = "beta"}, {.name = "c.db", .record_of = 0}};
  auto layout = Layout(BuildZip(shared));
  ASSERT_TRUE(layout) << layout.error().message();
  auto apart = CheckEntriesApart(*layout);
  ASSERT_FALSE(apart);
  EXPECT_EQ(apart.error().message(), "archive entries \"a.db\" and \"c.db\" overlap: their data share bytes");

  ZipLayout into_directory = *layout;
  // Without "c.db" the first overlap is gone, and "b.db" then reaches one byte into the directory.
  into_directory.entries.pop_back();
  into_directory.entries[1].end = into_directory.directory_start + 1;
  apart = CheckEntriesApart(into_directory);
  ASSERT_FALSE(apart);
  EXPECT_EQ(apart.error().message(), "archive entry \"b.db\" overlaps the central directory");
}

}  // namespace
}  // namespace quillix::download
