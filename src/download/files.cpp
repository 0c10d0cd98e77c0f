/*
 * Prepares the output directory and decides which names from a release or an archive may become
 * files in it. EnsureDir turns the given value into an absolute path and creates what is missing.
 * The name functions touch no disk: they judge only the text and attributes passed in, and the two
 * that return a name give nullopt when it does not qualify.
 */
#include "download/files.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/path.h"
#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::download {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Climbs until it meets an existing directory, then creates on the way back: with only /a present,
// /a/b/c makes /a/b first, then /a/b/c. The test cut > 0 keeps the recursion from reaching an
// empty path.
Status MakeAll(const std::string& path) {
  if (IsDirectory(path)) return {};
  const auto cut = path.find_last_of('/');
  if (cut != std::string::npos && cut > 0) {
    if (auto st = MakeAll(path.substr(0, cut)); !st) return st;
  }
  // EEXIST is accepted when a directory is there by now, as when another process made it after the
  // first test; a plain file of that name still fails.
  if (mkdir(path.c_str(), 0755) != 0 && !(errno == EEXIST && IsDirectory(path))) {
    return Fail("mkdir " + path + ": " + ErrnoText(errno));
  }
  return {};
}

}  // namespace

Result<std::string> EnsureDir(std::string_view out) {
  std::string_view trimmed = utf8::TrimSpace(out);
  if (trimmed.empty()) trimmed = ".";
  auto path = AbsolutePath(trimmed);
  if (!path) return path;
  if (auto st = MakeAll(*path); !st) return Fail(st.error());
  return path;
}

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view LastElement(std::string_view name) {
  while (!name.empty() && IsSeparator(name.back())) name.remove_suffix(1);
  const auto cut = name.find_last_of("/\\");
  return cut == name.npos ? name : name.substr(cut + 1);
}

bool NamesAFile(std::string_view element) { return !element.empty() && element != "." && element != ".."; }

}  // namespace

std::optional<std::string> DatabaseFileName(std::string_view entry_name) {
  // In "C:x.db" no separator follows the drive, so LastElement alone would keep "C:x.db"; dropping
  // two characters first gives "x.db".
  if (entry_name.size() >= 2 && IsAsciiLetter(entry_name[0]) && entry_name[1] == ':')
    entry_name.remove_prefix(2);
  const std::string_view element = LastElement(entry_name);
  // A NUL would cut the name short at the system's boundary.
  if (!NamesAFile(element) || element.find('\0') != element.npos) return std::nullopt;
  if (!utf8::ToLower(element).ends_with(".db")) return std::nullopt;
  return std::string(element);
}

bool IsDirectoryEntry(std::string_view entry_name, std::uint8_t host_system,
                      std::uint32_t external_attributes) {
  constexpr std::uint8_t kMsDos = 0, kUnix = 3, kNtfs = 10, kVfat = 14, kOsX = 19;
  constexpr std::uint32_t kDosDirectory = 0x10, kUnixTypeMask = 0170000, kUnixDirectory = 0040000;
  if (entry_name.ends_with('/')) return true;
  switch (host_system) {
    case kMsDos:
    case kNtfs:
    case kVfat:
      return (external_attributes & kDosDirectory) != 0;
    case kUnix:
    case kOsX:
      // The upper 16 bits hold the Unix mode: 0x41ED0000 gives 040755, whose type bits are 040000,
      // a directory.
      return ((external_attributes >> 16) & kUnixTypeMask) == kUnixDirectory;
    default:
      return false;
  }
}

std::optional<std::string> ArchiveFileName(std::string_view asset_name) {
  // The length 3 is spelled out because a view made from the literal alone would end before the
  // NUL.
  if (asset_name.starts_with('.') ||
      asset_name.find_first_of(std::string_view("/\\\0", 3)) != asset_name.npos)
    return std::nullopt;
  // The name's own last four bytes, in any letter case: a letter that only
  // lower-cases to an ASCII one (U+0130) does not make a ".zip" file.
  if (asset_name.size() < 4) return std::nullopt;
  std::string ending(asset_name.substr(asset_name.size() - 4));
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ending != ".zip") return std::nullopt;
  return std::string(asset_name);
}

}  // namespace quillix::download
