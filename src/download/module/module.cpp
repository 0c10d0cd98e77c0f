/*
 * Gathers the module's functions in one constant table and exports a single C function that
 * returns it, so a loader has just one symbol to look up.
 */
#include <algorithm>
#include <cstring>

#include "download/module/impl.h"

namespace quillix::download::module {

void SetError(QxError* error, std::string_view text) {
  if (error == nullptr) return;
  // One byte is held back for the terminator, so the stored text ends in NUL even when cut.
  const std::size_t n = std::min(text.size(), sizeof error->text - 1);
  std::memcpy(error->text, text.data(), n);
  error->text[n] = '\0';
}

namespace {

constexpr QxDownloadModule kModule = {
    .abi_version = QX_DOWNLOAD_ABI,
    .http_get = HttpGet,
    .sha256_new = Sha256New,
    .sha256_update = Sha256Update,
    .sha256_final = Sha256Final,
    .sha256_free = Sha256Free,
    .zip_open = ZipOpen,
    .zip_count = ZipCount,
    .zip_stat = ZipStat,
    .zip_entry_open = ZipEntryOpen,
    .zip_entry_read = ZipEntryRead,
    .zip_entry_close = ZipEntryClose,
    .zip_close = ZipClose,
};

}  // namespace
}  // namespace quillix::download::module

// C linkage keeps the symbol name unmangled, and the explicit visibility exports it even from a
// build that hides symbols by default.
extern "C" __attribute__((visibility("default"))) const QxDownloadModule* quillix_download_module(void) {
  return &quillix::download::module::kModule;
}
