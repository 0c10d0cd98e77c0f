// Treats arbitrary bytes as an archive entry name (and as an asset name) and
// aborts when the file name chosen for it could land anywhere but directly
// inside the output directory, or an asset could be saved under another
// name than a plain, visible .zip one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "download/files.h"

namespace {

void Check(bool ok, const char* what, std::string_view name) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s for %zu-byte name\n", what, name.size());
  std::abort();
}

// A chosen name must be one plain element: joined to /out it stays a direct child.
void CheckElement(const std::string& element, std::string_view name) {
  Check(!element.empty() && element != "." && element != "..", "not a file name", name);
  Check(element.find_first_of(std::string("/\0", 2)) == std::string::npos, "separator or NUL", name);
  const std::filesystem::path joined = std::filesystem::path("/out") / element;
  Check(joined.lexically_normal().parent_path() == "/out", "outside the output directory", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (const auto element = quillix::download::DatabaseFileName(name)) {
    CheckElement(*element, name);
    std::string lower = *element;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Check(lower.ends_with(".db"), "not a .db file", name);
  }
  if (const auto archive = quillix::download::ArchiveFileName(name)) {
    CheckElement(*archive, name);
    Check(*archive == name && !archive->starts_with('.'), "not the plain name itself", name);
    std::string lower = *archive;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Check(lower.ends_with(".zip"), "not a .zip file", name);
  }
  const std::uint8_t host = size > 0 ? data[0] : 0;
  (void)quillix::download::IsDirectoryEntry(name, host, size > 4 ? data[1] | (data[4] << 24) : 0);
  return 0;
}
