// The program loading its download module: a module that another user could
// have planted or changed, or one that is cut short or no library at all, is
// refused with a clear error and never run or mapped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/fixture.h"
#include "support/process.h"

namespace quillix::download {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

struct Case {
  std::string name;
  // Changes the copy in `dir` (the program's folder) before the run.
  std::function<void(const std::string& dir, const std::string& module)> change;
  std::string err;  // the error after "error: load download module: <module>: ", or the whole line
  bool needs_root = false;
};

TEST(ModuleLoading, ModulesOthersCouldChangeOrThatAreDamagedAreRefused) {
  const auto size = fs::file_size(QUILLIX_DOWNLOAD_MODULE);
  const std::vector<Case> cases = {
      {"a module as installed", [](auto&, auto&) {}, "error: release API URL is empty\n"},
      {"module writable by its group", [](auto&, auto& m) { chmod(m.c_str(), 0664); },
       "the file is writable by other users (mode 0664)"},
      {"module writable by anyone", [](auto&, auto& m) { chmod(m.c_str(), 0646); },
       "the file is writable by other users (mode 0646)"},
      {"folder writable by anyone", [](auto& d, auto&) { chmod(d.c_str(), 01777); },
       "its folder is writable by other users (mode 1777)"},
      {"module of another user", [](auto&, auto& m) { (void)!chown(m.c_str(), kOtherUser, kOtherUser); },
       "the file belongs to user 65534, neither root nor the user running quillix", true},
      {"folder of another user", [](auto& d, auto&) { (void)!chown(d.c_str(), kOtherUser, kOtherUser); },
       "its folder belongs to user 65534, neither root nor the user running quillix", true},
      {"module cut short", [size](auto&, auto& m) { fs::resize_file(m, size / 2); },
       "the file is cut short: "},
      {"empty module", [](auto&, auto& m) { fs::resize_file(m, 0); }, "not an ELF file; reinstall quillix"},
      {"text instead of a library",
       [](auto&, auto& m) {
         fs::remove(m);
         std::ofstream(m) << "#!/bin/sh\necho planted\n";
       },
       "not an ELF file; reinstall quillix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string program = dir.file("quillix"), module = dir.file("quillix-download.so");
    fs::copy_file(QUILLIX_BIN, program);
    fs::copy_file(QUILLIX_DOWNLOAD_MODULE, module);
    chmod(program.c_str(), 0755);
    chmod(module.c_str(), 0644);
    c.change(dir.path(), module);
    const auto r = testing::RunProcess({program, "download", "--release-api", " ", "--list"}, dir.path(), {},
                                       {.time_limit = std::chrono::seconds(30)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    if (c.err.starts_with("error: ")) {
      EXPECT_EQ(r.err, c.err);
    } else {
      const std::string want = "error: load download module: " + module + ": " + c.err;
      EXPECT_TRUE(r.err.starts_with(want) && r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1)
          << r.err;
    }
    chmod(dir.path().c_str(), 0700);
  }
}

}  // namespace
}  // namespace quillix::download
