/*
 * Resolves a path to the files to open: a non-directory passes through once stat succeeds, while a
 * directory is scanned once, its matching names collected and then sorted, because readdir
 * promises no order.
 */
#include "db/db_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "base/file_io.h"
#include "base/strconv.h"

namespace quillix::db {

namespace {

bool IsDatabaseName(std::string_view name) { return name.ends_with(".db"); }

Result<std::vector<std::string>> ListDatabaseEntries(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), &closedir);
  if (!d) return Fail(SystemError("open", dir, errno));
  // Both "a" and "a/" give "a/x.db", never a doubled slash.
  const std::string base = dir.ends_with('/') ? dir : dir + "/";
  std::vector<std::string> paths;
  for (;;) {
    // readdir returns null at the end of the directory and on failure alike; only errno tells them
    // apart, so it is cleared before each call.
    errno = 0;
    const dirent* ent = readdir(d.get());
    if (ent == nullptr) {
      if (errno != 0) return Fail(SystemError("readdirent", dir, errno));
      break;
    }
    if (IsDatabaseName(ent->d_name)) paths.push_back(base + ent->d_name);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

Result<std::vector<std::string>> DatabasePaths(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Wrap("stat sqlite path", SystemError("stat", path, errno));
  if (!S_ISDIR(st.st_mode)) return std::vector<std::string>{path};
  auto paths = ListDatabaseEntries(path);
  if (!paths) return Wrap("glob sqlite directory", std::move(paths.error()));
  if (paths->empty()) return Fail("no .db files found in directory: " + path);
  return paths;
}

}  // namespace quillix::db
