#include "download/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

#include "base/strconv.h"

#ifndef QUILLIX_MODULE_RELDIR
#define QUILLIX_MODULE_RELDIR "../lib/quillix"
#endif

namespace quillix::download {

namespace {

Result<std::string> ExecutableDir() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
    return Fail("locate the program: " + ErrnoText(errno));
  }
  buf.resize(static_cast<std::size_t>(n));
  const auto cut = buf.find_last_of('/');
  return cut == 0 ? std::string("/") : buf.substr(0, cut);
}

std::string JoinPaths(const std::vector<std::string>& paths) {
  std::string out;
  for (const auto& p : paths) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

std::vector<std::string> ModuleSearchPaths(const std::string& exe_dir) {
  return {exe_dir + "/" + kModuleFileName, exe_dir + "/" + QUILLIX_MODULE_RELDIR + "/" + kModuleFileName};
}

Result<const QxDownloadModule*> LoadDownloadModuleFrom(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Fail(std::string("load download module: ") + dlerror());
  // Never closed: libcurl and libcrypto keep process-wide state.
  auto entry = reinterpret_cast<QxDownloadEntryFn>(dlsym(handle, QX_DOWNLOAD_ENTRY));
  const QxDownloadModule* api = entry ? entry() : nullptr;
  if (api == nullptr || api->abi_version != QX_DOWNLOAD_ABI) {
    return Fail("load download module: " + path + " was built for another version of quillix");
  }
  return api;
}

Result<const QxDownloadModule*> LoadDownloadModule() {
  auto dir = ExecutableDir();
  if (!dir) return Fail(dir.error());
  const auto paths = ModuleSearchPaths(*dir);
  for (const auto& p : paths) {
    if (access(p.c_str(), F_OK) == 0) return LoadDownloadModuleFrom(p);
  }
  return Fail("download support is not installed: " + std::string(kModuleFileName) +
              " not found (looked for " + JoinPaths(paths) + ")");
}

}  // namespace quillix::download
