/*
 * Finds the download module near the program's own executable, checks it and returns its function
 * table. LoadDownloadModule takes the first candidate path that exists and hands it to
 * LoadDownloadModuleFrom, which checks who may write the folder and the file, then whether the
 * file is a whole ELF file of this program's kind, and only then calls dlopen. That order matters
 * because dlopen already runs the library's initialisers.
 */
#include "download/module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/strconv.h"

#ifndef QUILLIX_MODULE_RELDIR
#define QUILLIX_MODULE_RELDIR "../lib/quillix"
#endif

namespace quillix::download {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kNativeData = __BYTE_ORDER == __LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;

// True when [offset, offset + count * size) lies within `limit`, without overflow.
bool Within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t limit) {
  // The subtraction below needs offset <= limit. Dividing instead of multiplying keeps large
  // counts from wrapping: offset 64, size 56 and limit 4096 leave room for (4096 - 64) / 56 = 72
  // items, so a count of 13 fits.
  if (offset > limit) return false;
  if (size != 0 && count > (limit - offset) / size) return false;
  return true;
}

// The end of [offset, offset + count * size), saturating.
std::uint64_t End(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  if (size != 0 && count > kMax / size) return kMax;
  // Header fields can hold any value, so the sum is tested before it is formed; offset 64 with 13
  // items of 56 bytes ends at 792.
  return count * size > kMax - offset ? kMax : offset + count * size;
}

std::string CutShort(std::string_view what, std::uint64_t end, std::uint64_t file_size) {
  return "the file is cut short: " + std::string(what) + " ends at byte " + std::to_string(end) +
         " of a file of " + std::to_string(file_size) + " bytes";
}

}  // namespace

// `head` is the start of the file and `file_size` its full length. The loader maps segments from
// the file, and touching a mapped page past the file's end raises SIGBUS, so a truncated file is
// refused here with a message instead of killing the program.
Status CheckElfFile(std::string_view head, std::uint64_t file_size) {
  if (head.size() > file_size) return Fail("the file is smaller than what was read of it");
  Ehdr eh;
  if (head.size() < sizeof eh || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) {
    return Fail("not an ELF file");
  }
  // Copied out because the bytes behind a string_view need not be aligned for the struct.
  std::memcpy(&eh, head.data(), sizeof eh);
  if (eh.e_ident[EI_CLASS] != kNativeClass || eh.e_ident[EI_DATA] != kNativeData) {
    return Fail("an ELF file of another class or byte order than this program");
  }
  if (eh.e_phnum > 0) {
    if (eh.e_phentsize != sizeof(Phdr)) return Fail("program headers of an unknown size");
    if (!Within(eh.e_phoff, eh.e_phnum, sizeof(Phdr), file_size)) {
      return Fail(CutShort("the program header table", End(eh.e_phoff, eh.e_phnum, sizeof(Phdr)), file_size));
    }
    // The table fits the file, but the loop below reads it from `head`, so it must lie within
    // those bytes too.
    if (!Within(eh.e_phoff, eh.e_phnum, sizeof(Phdr), head.size())) {
      return Fail("the program header table lies beyond the first " + std::to_string(kElfHeadBytes) +
                  " bytes");
    }
  }
  for (std::size_t i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, head.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    // The file size counts here, not p_memsz: a segment may take more memory than it has file
    // bytes, and the rest is filled with zeros.
    if (!Within(ph.p_offset, 1, ph.p_filesz, file_size)) {
      return Fail(CutShort("segment " + std::to_string(i), End(ph.p_offset, 1, ph.p_filesz), file_size));
    }
  }
  // With more sections than e_shnum holds, the count is in the first
  // section header; that one header must be there in any case.
  const std::uint64_t sections = eh.e_shnum == 0 ? 1 : eh.e_shnum;
  // An offset of 0 means there is no section table. Loading does not need one, but linkers
  // commonly put it at the end, so it reveals a cut that leaves the segments whole.
  if (eh.e_shoff != 0 && !Within(eh.e_shoff, sections, eh.e_shentsize, file_size)) {
    return Fail(CutShort("the section header table", End(eh.e_shoff, sections, eh.e_shentsize), file_size));
  }
  return {};
}

namespace {

Result<std::string> ExecutableDir() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path silently, so a result that fills the buffer may be incomplete and
  // counts as a failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
    return Fail("locate the program: " + ErrnoText(errno));
  }
  buf.resize(static_cast<std::size_t>(n));
  const auto cut = buf.find_last_of('/');
  return cut == 0 ? std::string("/") : buf.substr(0, cut);
}

// Closes a descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same descriptor twice.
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
  // Mode 0775 fails for its group bit 020, while 0755 passes.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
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
  // For /usr/bin the default second candidate lies in /usr/bin/../lib/quillix, so an installed
  // tree can be moved as a whole.
  return {exe_dir + "/" + kModuleFileName, exe_dir + "/" + QUILLIX_MODULE_RELDIR + "/" + kModuleFileName};
}

Result<const QxDownloadModule*> LoadDownloadModuleFrom(const std::string& path) {
  const std::string prefix = "load download module: " + path + ": ";
  // "/a/m.so" splits into "/a" and "m.so", "/m.so" into "/" and "m.so", and a bare "m.so" is
  // looked up in ".".
  const auto cut = path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  const std::string file = cut == std::string::npos ? path : path.substr(cut + 1);

  // The folder, then the file opened in it, then the loader given that very
  // descriptor: what is checked is what is loaded.
  const Descriptor folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Filled for the folder and then again for the file, so the folder's check must come before the
  // second fstat.
  struct stat st;
  if (folder.fd < 0 || fstat(folder.fd, &st) != 0)
    return Fail(prefix + "open " + dir + ": " + ErrnoText(errno));
  if (auto ok = CheckWriters(st, "its folder"); !ok) return Fail(prefix + ok.error().message());
  // Opened relative to the checked folder's descriptor, so renaming or replacing `dir` in between
  // cannot lead to another folder.
  const Descriptor module(openat(folder.fd, file.c_str(), O_RDONLY | O_CLOEXEC));
  if (module.fd < 0 || fstat(module.fd, &st) != 0) return Fail(prefix + ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return Fail(prefix + "not a regular file");
  if (auto ok = CheckWriters(st, "the file"); !ok) return Fail(prefix + ok.error().message());
  // An empty file gives an empty `head`: reading 0 bytes succeeds, and CheckElfFile then refuses
  // it as not ELF.
  std::string head(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), kElfHeadBytes), '\0');
  if (pread(module.fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
    return Fail(prefix + "read: " + ErrnoText(errno));
  }
  if (auto ok = CheckElfFile(head, static_cast<std::uint64_t>(st.st_size)); !ok) {
    return Fail(prefix + ok.error().message() + "; reinstall quillix");
  }

  const std::string fd_path = "/proc/self/fd/" + std::to_string(module.fd);
  // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a download;
  // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
  void* handle = dlopen(fd_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::string_view why = dlerror();
    // The loader's message may begin with the descriptor path, which tells the user nothing;
    // `prefix` already names the real one.
    if (why.starts_with(fd_path + ": ")) why.remove_prefix(fd_path.size() + 2);
    return Fail(prefix + std::string(why));
  }
  // Never closed: libcurl and libcrypto keep process-wide state.
  auto entry = reinterpret_cast<QxDownloadEntryFn>(dlsym(handle, QX_DOWNLOAD_ENTRY));
  const QxDownloadModule* api = entry ? entry() : nullptr;
  // abi_version is the table's first member, so it can be read before relying on the layout of the
  // rest.
  if (api == nullptr || api->abi_version != QX_DOWNLOAD_ABI) {
    return Fail("load download module: " + path + " was built for another version of quillix");
  }
  // Both descriptors close on return, but the mapping made by dlopen outlasts them, so the table
  // stays valid.
  return api;
}

Result<const QxDownloadModule*> LoadDownloadModule() {
  auto dir = ExecutableDir();
  if (!dir) return Fail(dir.error());
  const auto paths = ModuleSearchPaths(*dir);
  for (const auto& p : paths) {
    // The first path that exists decides: if loading it fails, that error is returned and the next
    // path is not tried.
    if (access(p.c_str(), F_OK) == 0) return LoadDownloadModuleFrom(p);
  }
  return Fail("download support is not installed: " + std::string(kModuleFileName) +
              " not found (looked for " + JoinPaths(paths) + ")");
}

}  // namespace quillix::download
