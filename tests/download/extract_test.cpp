// Extraction through the real module, on archives built byte by byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/archive.h"
#include "module_fixture.h"
#include "zip_writer.h"

namespace quillix::download {
namespace {

using testing::BuildZip;
using testing::FilesIn;
using testing::ModeOf;
using testing::ModuleTest;
using testing::NewFileMode;
using testing::TempDir;
using testing::ZipItem;
using FileMap = std::map<std::string, std::string>;

// The archive is unpacked into the folder it lies in, one level below dir_, so a test can also
// look at the folder above the output.
class ExtractTest : public ModuleTest {
 protected:
  // Writes the archive as out/a.zip beside an earlier "kept.db" and extracts it.
  ExtractResult Extract(const std::string& archive_bytes) {
    dir_.Write("out/a.zip", archive_bytes);
    // Both files are rewritten on each call, which resets kept.db between the rows of a loop.
    // Other files from an earlier call stay.
    dir_.Write("out/kept.db", "earlier good file");
    return ExtractDbFiles(module(), Context::Background(), dir_.file("out/a.zip"), dir_.file("out"));
  }
  FileMap Files() {
    FileMap files = FilesIn(dir_.file("out"));
    // The archive is input, so it is dropped and the tests compare only databases.
    files.erase("a.zip");
    return files;
  }
  TempDir dir_;
};

const std::string kBig(300000, 'q');

// Eleven entries, of which three must be skipped: data/, readme.txt and looks.db. A Unix mode sits
// in the upper 16 bits of the attributes, hence the shift, while the DOS directory flag 0x10 sits
// in the low bits.
std::vector<ZipItem> MixedItems() {
  return {
      {.name = "data/", .external_attributes = 040755u << 16},
      {.name = "data/nested/ko.db", .data = "korean", .method = 8},
      {.name = "data/en.DB", .data = kBig, .method = 0},
      {.name = "readme.txt", .data = "not a database"},
      {.name = "../../escape.db", .data = "up"},
      {.name = "/abs/root.db", .data = "abs"},
      {.name = "C:\\Windows\\drive.db", .data = "drive", .host = 0, .external_attributes = 0x20},
      {.name = "looks.db", .data = "", .host = 0, .external_attributes = 0x10},  // a DOS directory
      {.name = "dup.db", .data = "first"},
      {.name = "x/dup.db", .data = "second", .method = 8},
      {.name = "kept.db", .data = "replaced"},
  };
}

TEST_F(ExtractTest, FlattensDatabasesIntoTheOutputDirectory) {
  // The second round finds the files of the first still in place, so it also covers overwriting
  // them.
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "zip64" : "classic");
    const ExtractResult r = Extract(BuildZip(MixedItems(), zip64));
    ASSERT_TRUE(r.status) << r.status.error().message();
    // The count is of entries written, not of files left: 11 entries less 3 skipped make 8, but
    // the two named dup.db share one file, so the map below has 7. The later entry wins.
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(Files(), (FileMap{{"ko.db", "korean"},
                                {"en.DB", kBig},
                                {"escape.db", "up"},
                                {"root.db", "abs"},
                                {"drive.db", "drive"},
                                {"dup.db", "second"},
                                {"kept.db", "replaced"}}));
    EXPECT_EQ(ModeOf(dir_.file("out/ko.db")), NewFileMode());
    EXPECT_EQ(FilesIn(dir_.path()), FileMap{});  // nothing above the output directory
  }
}

TEST_F(ExtractTest, ArchiveWithoutDatabasesExtractsNothing) {
  const ExtractResult r = Extract(BuildZip({{.name = "readme.txt", .data = "hi"}}));
  ASSERT_TRUE(r.status);
  // Finding no database is a success with a count of 0, not an error.
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(Files(), (FileMap{{"kept.db", "earlier good file"}}));
}

// One database record and `n` - 1 more central entries pointing at it.
std::vector<ZipItem> SharedRecord(int n) {
  std::vector<ZipItem> items = {{.name = "kept.db", .data = std::string(1 << 20, 's')}};
  // record_of is the index of the item whose data is shared, here kept.db at 0. With n = 20 the
  // copies run from copy1.db to copy19.db.
  for (int i = 1; i < n; ++i) items.push_back({.name = "copy" + std::to_string(i) + ".db", .record_of = 0});
  return items;
}

// Extraction stops at the failing entry. Entries finished before it stay on disk and are counted,
// and the failing entry must not damage an earlier file of its name.
TEST_F(ExtractTest, FailuresKeepEarlierFilesAndCountWhatCompleted) {
  struct Case {
    std::string name;
    std::string archive;
    int count;
    std::string error_part;
    FileMap files;
  };
  const FileMap only_kept = {{"kept.db", "earlier good file"}};
  // Most rows aim the faulty entry at kept.db, so a write straight to the final name would destroy
  // the earlier content. The size rows go both ways: 4096 bytes against a declared 50, and 5 bytes
  // against a declared 4096. The size of 2^62 needs zip64, as the classic size fields have 32
  // bits. The truncated archive loses its central directory, which a zip keeps at its end.
  const std::vector<Case> cases = {
      {"bad crc",
       BuildZip({{.name = "good.db", .data = "fine"},
                 {.name = "kept.db", .data = "corrupt", .method = 8, .bad_crc = true}}),
       1,
       "read kept.db: CRC error",
       {{"good.db", "fine"}, {"kept.db", "earlier good file"}}},
      {"bad crc stored", BuildZip({{.name = "kept.db", .data = kBig, .bad_crc = true}}), 0, "CRC error",
       only_kept},
      {"unsupported method", BuildZip({{.name = "kept.db", .data = "xx", .method = 12}}), 0,
       "open kept.db: unsupported compression method 12", only_kept},
      {"html page", "<!doctype html><html><body>Not a zip</body></html>\n", 0, "Not a zip archive",
       only_kept},
      {"truncated", BuildZip({{.name = "kept.db", .data = kBig}}).substr(0, 1000), 0, "open zip", only_kept},
      // Twenty entries over one record would unpack twenty copies of it.
      {"entries sharing one record", BuildZip(SharedRecord(20)), 0,
       "archive entries \"kept.db\" and \"copy1.db\" overlap: their data share bytes", only_kept},
      {"more data than declared",
       BuildZip({{.name = "good.db", .data = "fine"},
                 {.name = "kept.db", .data = std::string(4096, 'x'), .method = 8, .declared_size = 50}}),
       1,
       "read kept.db: the entry holds more than the 50 bytes its header declares",
       {{"good.db", "fine"}, {"kept.db", "earlier good file"}}},
      {"less data than declared",
       BuildZip({{.name = "kept.db", .data = "short", .method = 8, .declared_size = 4096}}), 0,
       "read kept.db: the entry holds 5 bytes, not the 4096 bytes its header declares", only_kept},
      {"zip64 size of 2^62",
       BuildZip({{.name = "kept.db", .data = kBig, .method = 8, .declared_size = 1ull << 62}}, true), 0,
       "read kept.db: the entry holds 300000 bytes, not the 4611686018427387904 bytes its header declares",
       only_kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExtractResult r = Extract(c.archive);
    ASSERT_FALSE(r.status);
    EXPECT_EQ(r.count, c.count);
    EXPECT_NE(r.status.error().message().find(c.error_part), std::string::npos)
        << c.name << ": " << r.status.error().message();
    EXPECT_EQ(Files(), c.files);
    // The output folder is shared by all rows, so a good.db left here would break the next row
    // that expects only kept.db. Removing a file that is not there is no error.
    std::filesystem::remove(dir_.file("out/good.db"));
  }
}

}  // namespace
}  // namespace quillix::download
