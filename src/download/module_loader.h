// Finding and opening the download module (libcurl, libzip, libcrypto) at
// run time, so that the program itself loads none of them at start-up.
#pragma once

#include <string>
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
// this machine is refused before the dynamic loader maps it.
Result<const QxDownloadModule*> LoadDownloadModuleFrom(const std::string& path);

}  // namespace quillix::download
