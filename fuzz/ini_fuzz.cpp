// Arbitrary bytes as the configuration file. Loading it either fails with one
// of the loader's errors or gives settings of the documented shape: an
// absolute database path, a group that is not empty and a limit of at least 1. A database path hint
// replaces the file's path and changes nothing else.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check.h"
#include "config/config.h"

namespace {

using namespace quillix;

using fuzz::Check;

constexpr std::string_view kPathRequired = "database path is required: ";

// The file lives in memory and is read through its /proc/self/fd name.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("config.ini", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {
    Check(fd_ >= 0, "memfd_create");
  }
  ~MemoryFile() { close(fd_); }
  const std::string& Write(std::string_view bytes) {
    Check(ftruncate(fd_, 0) == 0 &&
              pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()),
          "write memory file");
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  static const std::string cwd = [] {
    auto p = config::AbsPath(".");
    Check(p.has_value(), "working directory");
    return *p;
  }();
  const std::string& path = file.Write(std::string_view(reinterpret_cast<const char*>(data), size));

  const auto plain = config::Load(path, "");
  const auto hinted = config::Load(path, "hint/../dicts");
  if (!hinted) {
    const std::string& error = hinted.error().message();
    const bool bad_forms = error.starts_with("invalid [search] forms value ");
    Check(error.starts_with("load ini config: ") || bad_forms, "unknown error", error);
    // Without the hint a file that names no path fails on that first.
    Check(!plain && (plain.error().message() == error ||
                     (bad_forms && plain.error().message().starts_with(kPathRequired))),
          "hint changes the error");
    return 0;
  }
  Check(hinted->db_path == (cwd == "/" ? "" : cwd) + "/dicts", "hint not used", hinted->db_path);
  Check(!hinted->default_group.empty() && hinted->default_limit >= 1, "bad defaults");
  if (!plain) {
    Check(plain.error().message().starts_with(kPathRequired), "unknown error", plain.error().message());
    return 0;
  }
  Check(plain->default_group == hinted->default_group && plain->default_limit == hinted->default_limit &&
            plain->forms == hinted->forms,
        "hint changes the defaults");
  Check(plain->db_path.starts_with('/'), "database path not absolute", plain->db_path);
  return 0;
}
