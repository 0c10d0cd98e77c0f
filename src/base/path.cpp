/*
 * Makes paths absolute and finds their parent folder by working on the text; the file system is
 * asked for nothing but the current folder, so symbolic links are not resolved.
 */
#include "base/path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/strconv.h"

namespace quillix {

namespace {

// Lexical clean in the usual way: collapse "//", drop ".", resolve "..".
std::string Clean(const std::string& path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  // The bound includes the end, where the part is empty and dropped.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      // A ".." removes the name before it. At the root it vanishes, so "/a/../../b" gives "/b",
      // while a relative path keeps it: "../a/.." gives "..".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  return out.empty() ? "." : out;
}

}  // namespace

Result<std::string> AbsolutePath(std::string_view path, bool clean_absolute) {
  if (!path.empty() && path[0] == '/') return clean_absolute ? Clean(std::string(path)) : std::string(path);
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return Fail("getwd: " + ErrnoText(errno));
  // Cut at the terminator, or the unused zero bytes would stay in the path.
  cwd.resize(cwd.find('\0'));
  return Clean(cwd + "/" + std::string(path));
}

std::string DirectoryOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  // The root's own slash is kept: "/a" gives "/", "/a/b" gives "/a".
  return cut == 0 ? "/" : path.substr(0, cut);
}

}  // namespace quillix
