// An archive held in memory, for the tests and the fuzzer of the ZIP layout.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "download/archive.h"

namespace quillix::download {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status ReadAt(std::uint64_t offset, std::span<char> out) override;

 private:
  std::string_view bytes_;
};

}  // namespace quillix::download
