// Finding and opening the download module (libcurl, libzip, libcrypto) at
// run time, so that the program itself loads none of them at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "download/module_api.h"

namespace quillix::download {

// The file name of the module.
inline constexpr char kModuleFileName[] = "quillix-download.so";

// Where the module is looked for, in order, for a program in `exe_dir`:
// beside the program (the build tree), then the install layout's library
// folder relative to it (e.g. ../lib/quillix).
std::vector<std::string> ModuleSearchPaths(const std::string& exe_dir);

// Opens the first module of ModuleSearchPaths for the running program.
Result<const QxDownloadModule*> LoadDownloadModule();

// Opens the module at an absolute path and checks its interface version.
// Only a module that neither a group nor another user can change is loaded:
// the file and its folder must belong to root or the running user and be
// writable by no one else. A file that is cut short or not a library of
// this machine is refused before the dynamic loader maps it (CheckElfFile).
Result<const QxDownloadModule*> LoadDownloadModuleFrom(const std::string& path);

// Whether a shared library file holds what its ELF headers describe. The
// dynamic loader maps a library's segments as its program headers say; a
// file cut short (an interrupted install or copy) is then mapped past its end
// and the process dies of SIGBUS when it touches those pages. Checked before
// the loader sees the file, it is a clear error instead.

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
