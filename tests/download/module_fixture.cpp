/*
 * Loads the download module and starts the release server once per suite, keeping both in static
 * members that the tests reach through accessors. The file helpers are independent of them.
 */
#include "module_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "download/module_loader.h"

namespace quillix::testing {

const QxDownloadModule* ModuleTest::module_ = nullptr;
std::unique_ptr<ReleaseServer> ModuleTest::server_;

void ModuleTest::SetUpTestSuite() {
  auto m = download::LoadDownloadModuleFrom(QUILLIX_DOWNLOAD_MODULE);
  ASSERT_TRUE(m) << m.error().message();
  module_ = *m;
  server_ = std::make_unique<ReleaseServer>();
}

void ModuleTest::TearDownTestSuite() { server_.reset(); }

std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out[e.path().filename().string()] = ss.str();
  }
  return out;
}

unsigned ModeOf(const std::string& path) {
  // Zeroed first, so a path that stat cannot read gives mode 0 rather than leftover memory.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

unsigned NewFileMode() {
  // umask can only be read by setting it, so the second call puts the old value back. A mask of
  // 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace quillix::testing
