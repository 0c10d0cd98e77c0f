// Reads arbitrary bytes as the start of a library file, of its own size and
// of a size taken from the input, and aborts when a file the check lets
// through has a program header or the section header table outside it.
#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "check.h"
#include "download/module_loader.h"

namespace {

using quillix::fuzz::Check;

void CheckAccepted(std::string_view head, std::uint64_t file_size) {
  if (!quillix::download::CheckElfFile(head, file_size)) return;
  ElfW(Ehdr) eh;
  Check(head.size() >= sizeof eh, "accepted without a header");
  std::memcpy(&eh, head.data(), sizeof eh);
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    const std::uint64_t at = eh.e_phoff + i * sizeof(ElfW(Phdr));
    Check(at + sizeof(ElfW(Phdr)) <= head.size(), "program header not read");
    ElfW(Phdr) ph;
    std::memcpy(&ph, head.data() + at, sizeof ph);
    Check(ph.p_offset <= file_size && ph.p_filesz <= file_size - ph.p_offset, "segment outside the file");
  }
  if (eh.e_shoff != 0) Check(eh.e_shoff <= file_size, "section headers outside the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view head = bytes.substr(0, quillix::download::kElfHeadBytes);
  CheckAccepted(head, size);
  // The same start in a file longer than the input (the input's last 8 bytes say by how much).
  if (size >= 8) {
    std::uint64_t more = 0;
    std::memcpy(&more, data + size - 8, sizeof more);
    CheckAccepted(head, size + (more & 0xFFFFFF));
  }
  return 0;
}
