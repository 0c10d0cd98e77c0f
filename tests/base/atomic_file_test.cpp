#include "base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/fixture.h"

namespace quillix {
namespace {

using testing::EntryNames;
using testing::TempDir;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AtomicFile, CommitReplacesTheFileWithTheNewMode) {
  const TempDir dir;
  const std::string path = dir.Write("d.db", "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  const mode_t mask = umask(022);
  {
    auto file = AtomicFile::Create(path);
    ASSERT_TRUE(file) << file.error().message();
    EXPECT_EQ(Read(path), "old");  // untouched while the new one is written
    ASSERT_TRUE(file->Write("new "));
    ASSERT_TRUE(file->Write(std::string(1 << 20, 'x')));
    ASSERT_TRUE(file->Commit());
    EXPECT_TRUE(file->temp_path().empty());
  }
  umask(mask);
  EXPECT_EQ(Read(path), "new " + std::string(1 << 20, 'x'));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{"d.db"});
}

TEST(AtomicFile, DroppedUncommittedLeavesTheOldFileAndNoPart) {
  const TempDir dir;
  const std::string path = dir.Write("d.db", "old");
  {
    auto file = AtomicFile::Create(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("half"));
    EXPECT_EQ(EntryNames(dir.path()).size(), 2u);
    AtomicFile moved(std::move(*file));  // the moved-from file removes nothing twice
  }
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{"d.db"});
}

// Two writers of one new file: the second to finish fails, and the first
// one's file stays as it wrote it.
TEST(AtomicFile, CommitWithoutReplaceKeepsWhatCameFirst) {
  const TempDir dir;
  const std::string path = dir.file("d.db");
  {
    auto first = AtomicFile::Create(path);
    auto second = AtomicFile::Create(path);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->Write("first"));
    ASSERT_TRUE(second->Write("second"));
    ASSERT_TRUE(first->Commit(true, /*replace=*/false));
    auto late = second->Commit(true, /*replace=*/false);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message(), path + " exists: another process wrote it meanwhile");
  }
  EXPECT_EQ(Read(path), "first");
  EXPECT_EQ(EntryNames(dir.path()), std::vector<std::string>{"d.db"});  // the failed one's part went
}

// A part file is stale once no writer holds it; one held stays, and so do
// files of other names.
TEST(AtomicFile, StalePartFilesGoHeldOnesStay) {
  const TempDir dir;
  const std::string stale = dir.Write(".quillix-dead01.part", "left by a killed import");
  dir.Write(".quillix-note.txt", "not a part file");
  auto held = AtomicFile::Create(dir.file("d.db"));
  ASSERT_TRUE(held);
  ASSERT_TRUE(held->Write("being written"));
  RemoveStalePartFiles(dir.path());
  EXPECT_EQ(access(stale.c_str(), F_OK), -1);
  EXPECT_EQ(access(held->temp_path().c_str(), F_OK), 0);
  EXPECT_EQ(EntryNames(dir.path()).size(), 2u);
  ASSERT_TRUE(held->Commit());
  EXPECT_EQ(Read(dir.file("d.db")), "being written");
}

TEST(AtomicFile, MissingFolderFailsNamingTheFile) {
  const TempDir dir;
  auto file = AtomicFile::Create(dir.file("none/d.db"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "open " + dir.file("none/d.db") + ": no such file or directory");
}

}  // namespace
}  // namespace quillix
