// Whether a shared library file holds what its ELF headers describe. The
// dynamic loader maps a library's segments as its program headers say; a
// file cut short (an interrupted install or copy) is then mapped past its end
// and the process dies of SIGBUS when it touches those pages. Checked before
// the loader sees the file, it is a clear error instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace quillix::download {

// How much of the file's start the check reads: the ELF header and the
// program header table lie there in any library a linker writes.
inline constexpr std::size_t kElfHeadBytes = 64 * 1024;

// `head` is the start of the file (its first kElfHeadBytes, or all of it when
// it is smaller) and `file_size` its size. Fails unless the file is an ELF
// file of this machine's class and byte order whose program header table,
// every program header's file range and the section header table lie within
// the file.
Status CheckElfFile(std::string_view head, std::uint64_t file_size);

}  // namespace quillix::download
