// The download command when the world around it fails: a disk that fills up,
// a folder it may not write, a server that dies mid-transfer, the user
// ending it with a hang-up or quit signal. Each gives a clear error (or the
// signal's own ending) and leaves no partial file; a good file of the same
// name stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "module_fixture.h"
#include "support/process.h"
#include "support/quillix_process.h"
#include "zip_writer.h"

namespace quillix::download {
namespace {

using namespace std::chrono_literals;
using testing::BuildZip;
using testing::FilesIn;
using testing::TempDir;
using FileMap = std::map<std::string, std::string>;

// Bytes that do not compress much, `n` of them.
std::string Noise(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  return s;
}

const std::string kBig = BuildZip({{.name = "big.db", .data = Noise(1 << 20)}});
const std::string kBomb = BuildZip({{.name = "big.db", .data = std::string(2 << 20, '\0'), .method = 8}});

// A release whose assets all come from `server`: a large archive, one that
// unpacks to far more than its size, one the server stops sending halfway,
// and a small one.
void PutRelease(const testing::ReleaseServer& server) {
  server.Put("files/big.zip", kBig);
  server.Put("files/bomb.zip", kBomb);
  server.Put("files/small.zip", BuildZip({{.name = "small.db", .data = "small"}}));
  server.Put("release.json", R"({"tag_name": "v1", "assets": [
    {"name": "big.zip", "browser_download_url": "{base}/files/big.zip"},
    {"name": "bomb.zip", "browser_download_url": "{base}/files/bomb.zip"},
    {"name": "stall.zip", "browser_download_url": "{base}/stall/files/big.zip"},
    {"name": "small.zip", "browser_download_url": "{base}/files/small.zip"}]})");
}

// Makes `dir` hold exactly `files`.
void Refill(const std::string& dir, const FileMap& files) {
  for (const auto& [name, content] : FilesIn(dir)) std::filesystem::remove(dir + "/" + name);
  for (const auto& [name, content] : files) std::ofstream(dir + "/" + name, std::ios::binary) << content;
}

std::vector<std::string> DownloadArgs(const testing::ReleaseServer& server, const std::string& name,
                                      const std::string& out) {
  return {"download", "--release-api", server.url("release.json"), "--name", name, "--out", out};
}

class DownloadFaultTest : public testing::ModuleTest {
 protected:
  static void SetUpTestSuite() {
    ModuleTest::SetUpTestSuite();
    PutRelease(server());
  }
};

// ---------------------------------------------------------------------------
// A full disk: a small tmpfs mounted for the test.

class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0755") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(DownloadFaultTest, FullDiskLeavesNoPartialFile) {
  TempDir cwd;
  const std::string out = cwd.file("disk");
  std::filesystem::create_directories(out);
  SmallDisk disk(out);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a 512 KiB tmpfs here (" << disk.error() << ")";
  const FileMap old = {{"big.zip", "old"}, {"big.db", "old"}};
  const struct {
    std::string name, asset, out, err;
    FileMap files;
  } cases[] = {
      {"archive larger than the disk", "big", "Downloading big.zip\n  to: " + out + "/big.zip\n",
       "error: write " + out + "/big.zip: no space left on device\n", old},
      {"database larger than the disk",
       "bomb",
       "Downloading bomb.zip\n  to: " + out + "/bomb.zip\nSaved: " + out + "/bomb.zip\n",
       "error: write " + out + "/big.db: no space left on device\n",
       {{"big.zip", "old"}, {"big.db", "old"}, {"bomb.zip", kBomb}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Refill(out, old);
    std::vector<std::string> argv = {QUILLIX_BIN};
    for (auto& a : DownloadArgs(server(), c.asset, out)) argv.push_back(a);
    const auto r = testing::RunProcess(argv, cwd.path(), {}, {.time_limit = 30s});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(FilesIn(out), c.files);
  }
}

// ---------------------------------------------------------------------------
// A folder the user may not write. Root writes everywhere, so the command
// runs as nobody.

TEST_F(DownloadFaultTest, ReadOnlyFolderIsLeftUntouched) {
  TempDir cwd;
  chmod(cwd.path().c_str(), 0755);
  const std::string ro = cwd.file("ro");
  std::filesystem::create_directories(ro);
  Refill(ro, {{"small.zip", "old"}});
  chmod((ro + "/small.zip").c_str(), 0644);
  chmod(ro.c_str(), 0555);
  // That user must reach the program and the download module beside it, which
  // a checkout in a private folder (one made by mktemp -d) keeps from it.
  const auto probe =
      testing::RunProcess(testing::Unprivileged({"download", "--release-api", " ", "--list"}), cwd.path());
  if (probe.err != "error: release API URL is empty\n")
    GTEST_SKIP() << "a user without write access cannot run quillix download from this checkout: "
                 << probe.err;
  const struct {
    std::string name, out_dir, out, err;
  } cases[] = {
      {"archive into the folder", ro, "Downloading small.zip\n  to: " + ro + "/small.zip\n",
       "error: open " + ro + "/small.zip: permission denied\n"},
      {"new folder inside it", ro + "/new", "", "error: mkdir " + ro + "/new: permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = testing::RunProcess(testing::Unprivileged(DownloadArgs(server(), "small", c.out_dir)),
                                       cwd.path(), {}, {.time_limit = 30s});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(FilesIn(ro), (FileMap{{"small.zip", "old"}}));
    EXPECT_EQ(testing::EntryNames(ro), std::vector<std::string>{"small.zip"});
  }
  chmod(ro.c_str(), 0755);
}

// ---------------------------------------------------------------------------
// A transfer cut short: the server dies, or the user ends the command.

TEST_F(DownloadFaultTest, ServerKilledMidTransfer) {
  testing::ReleaseServer dying;
  PutRelease(dying);
  TempDir cwd, out;
  Refill(out.path(), {{"stall.zip", "old"}});
  testing::QuillixProcess run(DownloadArgs(dying, "stall", out.path()), cwd.path());
  ASSERT_TRUE(testing::WaitForPartFile(out.path()));
  dying.Kill();
  EXPECT_EQ(run.Wait(15s), 1);
  EXPECT_TRUE(run.Stderr().starts_with("error: Get \"" + dying.url("stall/files/big.zip") + "\": "))
      << run.Stderr();
  EXPECT_EQ(FilesIn(out.path()), (FileMap{{"stall.zip", "old"}}));
}

// The quit signal ends the process by itself; an interrupt, a termination
// signal and a hang-up stop the command (tests/e2e/signals_test.cpp).
TEST_F(DownloadFaultTest, QuitLeavesNoPartialFile) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action writes one
  for (const int sig : {SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir cwd, out;
    Refill(out.path(), {{"stall.zip", "old"}});
    testing::QuillixProcess run(DownloadArgs(server(), "stall", out.path()), cwd.path());
    ASSERT_TRUE(testing::WaitForPartFile(out.path()));
    run.Signal(sig);
    EXPECT_EQ(run.Wait(10s), 128 + sig);
    EXPECT_EQ(run.Stderr(), "");
    EXPECT_EQ(FilesIn(out.path()), (FileMap{{"stall.zip", "old"}}));
  }
}

}  // namespace
}  // namespace quillix::download
