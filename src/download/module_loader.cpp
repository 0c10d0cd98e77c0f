/*
 * Finds the shared library with the download code, checks it and returns its function table.
 * LoadDownloadModule takes the program's folder from /proc/self/exe and hands the first existing
 * search path to LoadDownloadModuleFrom. There the folder, then the file, must pass the owner and
 * mode checks, and the file's first bytes the ELF check, before dlopen is called, because dlopen
 * already runs the library's initialisers. The table is returned only once its interface version
 * matches.
 */
#include "download/module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/strconv.h"
#include "download/elf_check.h"

#ifndef QUILLIX_MODULE_RELDIR
#define QUILLIX_MODULE_RELDIR "../lib/quillix"
#endif

namespace quillix::download {

namespace {

Result<std::string> ExecutableDir() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long target short without an error, so a result that fills the whole buffer
  // may be incomplete and is refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
    return Fail("locate the program: " + ErrnoText(errno));
  }
  buf.resize(static_cast<std::size_t>(n));
  const auto cut = buf.find_last_of('/');
  // "/usr/bin/quillix" gives "/usr/bin"; for "/quillix" the cut is 0 and substr would give an
  // empty string, hence the special case.
  return cut == 0 ? std::string("/") : buf.substr(0, cut);
}

// Closes a descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// The program runs the module's code, so only root or the user running the
// program may be able to change it: it and its folder must be owned by one
// of them and writable by no group or other user.
Status CheckWriters(const struct stat& st, std::string_view what) {
  if (st.st_uid != 0 && st.st_uid != geteuid()) {
    return Fail(std::string(what) + " belongs to user " + std::to_string(st.st_uid) +
                ", neither root nor the user running quillix");
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // The mask 07777 drops the file type bits, so a regular file with st_mode 0100664 is reported
    // as 0664.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return Fail(std::string(what) + " is writable by other users (mode " + mode + ")");
  }
  return {};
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
  const std::string prefix = "load download module: " + path + ": ";
  const auto cut = path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);

  // The folder, then the file opened in it, then the loader given that very
  // descriptor: what is checked is what is loaded.
  const Descriptor folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Holds the folder's details first and the file's after the second fstat, so the folder has to
  // be judged before that call.
  struct stat st;
  if (folder.fd < 0 || fstat(folder.fd, &st) != 0)
    return Fail(prefix + "open " + dir + ": " + ErrnoText(errno));
  if (auto ok = CheckWriters(st, "its folder"); !ok) return Fail(prefix + ok.error().message());
  const Descriptor module(openat(folder.fd, file.c_str(), O_RDONLY | O_CLOEXEC));
  if (module.fd < 0 || fstat(module.fd, &st) != 0) return Fail(prefix + ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return Fail(prefix + "not a regular file");
  if (auto ok = CheckWriters(st, "the file"); !ok) return Fail(prefix + ok.error().message());
  // A file shorter than kElfHeadBytes gives a shorter head; the check also receives the full size.
  std::string head(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kElfHeadBytes), '\0');
  if (pread(module.fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
    return Fail(prefix + "read: " + ErrnoText(errno));
  }
  if (auto ok = CheckElfFile(head, static_cast<std::uint64_t>(st.st_size)); !ok) {
    return Fail(prefix + ok.error().message() + "; reinstall quillix");
  }

  const std::string fd_path = "/proc/self/fd/" + std::to_string(module.fd);
  // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at some later call;
  // RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries.
  void* handle = dlopen(fd_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::string_view why = dlerror();
    // The loader's text may start with the descriptor path, such as "/proc/self/fd/5: ", which
    // tells a user nothing; prefix already names the real path.
    if (why.starts_with(fd_path + ": ")) why.remove_prefix(fd_path.size() + 2);
    return Fail(prefix + std::string(why));
  }
  // Never closed: libcurl and libcrypto keep process-wide state.
  auto entry = reinterpret_cast<QxDownloadEntryFn>(dlsym(handle, QX_DOWNLOAD_ENTRY));
  // A missing entry symbol leaves api null and ends in the same error as a version mismatch. No
  // other member may be used before abi_version has matched.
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
    // The first path that exists decides: if that file is refused, the error is returned and the
    // next path is not tried.
    if (access(p.c_str(), F_OK) == 0) return LoadDownloadModuleFrom(p);
  }
  return Fail("download support is not installed: " + std::string(kModuleFileName) +
              " not found (looked for " + JoinPaths(paths) + ")");
}

}  // namespace quillix::download
