// Reading a ZIP archive with libzip: the central directory, and each entry's
// data as a stream whose CRC-32 is checked when it ends.
#include <zip.h>

#include <cstdio>

#include "download/module/impl.h"

namespace quillix::download::module {

namespace {

void SetZipError(QxError* error, zip_error_t* ze) { SetError(error, zip_error_strerror(ze)); }

}  // namespace

void* ZipOpen(const char* path, QxError* error) noexcept {
  int code = 0;
  zip_t* za = zip_open(path, ZIP_RDONLY, &code);
  if (za == nullptr) {
    // zip_open leaves just a number on failure, so an error object is built from it to obtain the
    // text. The message is copied out before zip_error_fini, which may free the string.
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    char text[sizeof error->text];
    std::snprintf(text, sizeof text, "open zip %s: %s", path, zip_error_strerror(&ze));
    SetError(error, text);
    zip_error_fini(&ze);
  }
  return za;
}

int64_t ZipCount(void* archive) { return zip_get_num_entries(static_cast<zip_t*>(archive), 0); }

int ZipStat(void* archive, uint64_t index, QxZipEntry* entry, QxError* error) {
  auto* za = static_cast<zip_t*>(archive);
  zip_stat_t st;
  zip_stat_init(&st);
  zip_uint8_t host = 0;
  zip_uint32_t attributes = 0;
  // ZIP_FL_ENC_RAW yields the name bytes as the archive stores them, with no conversion to UTF-8;
  // CheckLayout compares these with its own reading.
  if (zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) != 0 ||
      zip_file_get_external_attributes(za, index, 0, &host, &attributes) != 0) {
    SetZipError(error, zip_get_error(za));
    return kQxFailed;
  }
  // Points into memory the archive owns, so the name must not be used after ZipClose.
  entry->name = st.name;
  entry->host_system = host;
  entry->external_attributes = attributes;
  entry->method = static_cast<uint16_t>(st.comp_method);
  entry->size = st.size;
  entry->compressed_size = st.comp_size;
  return kQxOk;
}

void* ZipEntryOpen(void* archive, uint64_t index, QxError* error) {
  auto* za = static_cast<zip_t*>(archive);
  zip_file_t* f = zip_fopen_index(za, index, 0);
  if (f == nullptr) SetZipError(error, zip_get_error(za));
  return f;
}

int64_t ZipEntryRead(void* entry, void* buffer, size_t n, QxError* error) {
  auto* f = static_cast<zip_file_t*>(entry);
  // 0 means the end of the data and a negative value an error; Entry::CopyTo relies on both.
  const zip_int64_t got = zip_fread(f, buffer, n);
  if (got < 0) SetZipError(error, zip_file_get_error(f));
  return got;
}

int ZipEntryClose(void* entry, QxError* error) {
  // zip_fclose frees the handle even when it returns an error, so the message is rebuilt from the
  // code and the entry must not be touched again.
  const int code = zip_fclose(static_cast<zip_file_t*>(entry));
  if (code == 0) return kQxOk;
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  SetZipError(error, &ze);
  zip_error_fini(&ze);
  return kQxFailed;
}

// zip_discard drops the archive without writing and returns no error, unlike zip_close, which can
// fail and leave the archive open.
void ZipClose(void* archive) { zip_discard(static_cast<zip_t*>(archive)); }

}  // namespace quillix::download::module
