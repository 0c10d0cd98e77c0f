// Reads arbitrary bytes as a ZIP archive's layout and aborts when a layout
// that is accepted, and whose entries are found apart, has an entry outside
// the archive or two entries (or an entry and the central directory) that
// share a byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "download/archive.h"
#include "support/download/memory_source.h"

using quillix::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quillix::download::MemorySource source(bytes);
  auto layout = quillix::download::ReadZipLayout(source);
  if (!layout) return 0;
  Check(layout->directory_start <= layout->directory_end && layout->directory_end <= size,
        "directory outside");
  const auto& entries = layout->entries;
  for (const auto& e : entries) Check(e.start < e.end && e.end <= size, "entry outside the archive", e.name);
  if (!quillix::download::CheckEntriesApart(*layout)) return 0;
  const auto apart = [](std::uint64_t s1, std::uint64_t e1, std::uint64_t s2, std::uint64_t e2) {
    return e1 <= s2 || e2 <= s1 || s1 == e1 || s2 == e2;
  };
  for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
    const auto& a = entries[i];
    Check(apart(a.start, a.end, layout->directory_start, layout->directory_end), "entry in the directory",
          a.name);
    for (std::size_t j = i + 1; j < entries.size() && j < 64; ++j) {
      Check(apart(a.start, a.end, entries[j].start, entries[j].end), "entries share bytes", a.name);
    }
  }
  return 0;
}
