/*
 * Copies ranges out of a borrowed in-memory view, whole or not at all.
 */
#include "support/download/memory_source.h"

namespace quillix::download {

Status MemorySource::ReadAt(std::uint64_t offset, std::span<char> out) {
  // Testing offset first keeps the subtraction from wrapping.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return Fail("the archive ends early");
  bytes_.copy(out.data(), out.size(), offset);
  return {};
}

}  // namespace quillix::download
