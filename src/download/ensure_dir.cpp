/*
 * Turns a folder argument into an absolute path and makes sure a directory stands there. The text
 * is trimmed and cleaned first, then missing folders are made from the topmost one down, and the
 * cleaned path is returned.
 */
#include "download/ensure_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::download {

namespace {

Result<std::string> AbsoluteClean(std::string_view out) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(out), ec);
  if (ec) return Fail("getwd: " + ec.message());
  // This works on the text alone: "/x/y/.." becomes "/x/" without looking at y on disk, and the
  // loop then cuts the slash.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status MakeAll(const std::string& path) {
  if (IsDirectory(path)) return {};
  const auto cut = path.find_last_of('/');
  if (cut != std::string::npos && cut > 0) {
    if (auto st = MakeAll(path.substr(0, cut)); !st) return st;
  }
  // EEXIST passes when a directory is there now, for instance made by another process since the
  // check above.
  if (mkdir(path.c_str(), 0755) != 0 && !(errno == EEXIST && IsDirectory(path))) {
    return Fail("mkdir " + path + ": " + ErrnoText(errno));
  }
  return {};
}

}  // namespace

Result<std::string> EnsureDir(std::string_view out) {
  std::string_view trimmed = utf8::TrimSpace(out);
  if (trimmed.empty()) trimmed = ".";
  auto path = AbsoluteClean(trimmed);
  if (!path) return path;
  if (auto st = MakeAll(*path); !st) return Fail(st.error());
  return path;
}

}  // namespace quillix::download
