/*
 * Compares the ranges named in a library's ELF headers with the size of the file. The checks build
 * on each other: the header is verified first, then the program header table is shown to lie
 * within both the file and `head`, and only then are its entries read. Offsets and counts come
 * from the file and may hold any value, so the range arithmetic goes through Within and End.
 */
#include "download/elf_check.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string>

namespace quillix::download {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kNativeData = __BYTE_ORDER == __LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;

// True when [offset, offset + count * size) lies within `limit`, without overflow.
bool Within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t limit) {
  if (offset > limit) return false;
  // Dividing avoids a product that could overflow. With limit 100, offset 40 and size 20, 60 / 20
  // allows a count of 3 but not 4.
  if (size != 0 && count > (limit - offset) / size) return false;
  return true;
}

// The end of [offset, offset + count * size), saturating.
std::uint64_t End(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  if (size != 0 && count > kMax / size) return kMax;
  return count * size > kMax - offset ? kMax : offset + count * size;
}

std::string CutShort(std::string_view what, std::uint64_t end, std::uint64_t file_size) {
  return "the file is cut short: " + std::string(what) + " ends at byte " + std::to_string(end) +
         " of a file of " + std::to_string(file_size) + " bytes";
}

}  // namespace

Status CheckElfFile(std::string_view head, std::uint64_t file_size) {
  if (head.size() > file_size) return Fail("the file is smaller than what was read of it");
  Ehdr eh;
  if (head.size() < sizeof eh || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) {
    return Fail("not an ELF file");
  }
  // Copied out because `head` need not be aligned for the struct.
  std::memcpy(&eh, head.data(), sizeof eh);
  if (eh.e_ident[EI_CLASS] != kNativeClass || eh.e_ident[EI_DATA] != kNativeData) {
    return Fail("an ELF file of another class or byte order than this program");
  }
  if (eh.e_phnum > 0) {
    // The loop below steps by sizeof(Phdr), so entries of another size would be misread.
    if (eh.e_phentsize != sizeof(Phdr)) return Fail("program headers of an unknown size");
    if (!Within(eh.e_phoff, eh.e_phnum, sizeof(Phdr), file_size)) {
      return Fail(CutShort("the program header table", End(eh.e_phoff, eh.e_phnum, sizeof(Phdr)), file_size));
    }
    // Tested after the file size, so that a file cut short is told apart from a table that lies
    // too far in. It also keeps the copies in the loop inside `head`.
    if (!Within(eh.e_phoff, eh.e_phnum, sizeof(Phdr), head.size())) {
      return Fail("the program header table lies beyond the first " + std::to_string(kElfHeadBytes) +
                  " bytes");
    }
  }
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, head.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    // p_filesz counts the bytes stored in the file; the size in memory may be larger and is not
    // compared.
    if (!Within(ph.p_offset, 1, ph.p_filesz, file_size)) {
      return Fail(CutShort("segment " + std::to_string(i), End(ph.p_offset, 1, ph.p_filesz), file_size));
    }
  }
  // With more sections than e_shnum holds, the count is in the first
  // section header; that one header must be there in any case.
  const std::uint64_t sections = eh.e_shnum == 0 ? 1 : eh.e_shnum;
  // An offset of 0 means that there is no section header table.
  if (eh.e_shoff != 0 && !Within(eh.e_shoff, sections, eh.e_shentsize, file_size)) {
    return Fail(CutShort("the section header table", End(eh.e_shoff, sections, eh.e_shentsize), file_size));
  }
  return {};
}

}  // namespace quillix::download
