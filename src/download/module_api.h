// The C interface between the program and the download module, a shared
// library that holds the HTTP client (libcurl), the ZIP reader (libzip) and
// SHA-256 (libcrypto). The program opens it with dlopen only when `download`
// runs, so none of these libraries is loaded at start-up. Plain C types only:
// the two sides may carry different copies of the C++ runtime.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Raised whenever a function is added, removed or changed below.
#define QX_DOWNLOAD_ABI 3

// The name of the one symbol the module exports: a function returning the table.
#define QX_DOWNLOAD_ENTRY "quillix_download_module"

// A failure's text, filled by the module.
struct QxError {
  char text[1024];
};

struct QxHttpRequest {
  const char* url;
  const char* accept;
  const char* user_agent;
  long stall_seconds;  // a connection or transfer with no byte for this long fails
};

// Receives the final response (after redirects). `begin` is called exactly
// once, before any data, with the status and the Content-Length (-1 when not
// known). Either callback returns nonzero to stop the transfer. `canceled`
// is asked at least every QX_CANCEL_POLL_MS while the request runs, data or
// none; nonzero stops it too.
#define QX_CANCEL_POLL_MS 100
struct QxHttpSink {
  void* user;
  int (*begin)(void* user, long status, int64_t content_length);
  int (*data)(void* user, const char* bytes, size_t n);
  int (*canceled)(void* user);
};

// One entry of an archive's central directory.
struct QxZipEntry {
  const char* name;              // raw bytes as stored; valid until the next call on the archive
  uint8_t host_system;           // upper byte of "version made by"
  uint32_t external_attributes;  //
  uint16_t method;               // 0 stored, 8 deflated, ...
  uint64_t size;                 // uncompressed size, as declared
  uint64_t compressed_size;      // as declared
};

enum QxStatus {
  kQxOk = 0,
  kQxFailed = -1,   // the QxError holds the reason
  kQxStopped = -2,  // a sink callback asked to stop, or `canceled` said so
};

struct QxDownloadModule {
  uint32_t abi_version;  // QX_DOWNLOAD_ABI

  // One GET with the shared client settings: TLS verification, http and
  // https only (redirects included), at most 10 redirects, proxies from the
  // environment, no overall time-out.
  int (*http_get)(const QxHttpRequest* request, const QxHttpSink* sink, QxError* error);

  // SHA-256; final writes 32 bytes and frees the state, free only frees it.
  void* (*sha256_new)(void);
  void (*sha256_update)(void* state, const void* bytes, size_t n);
  void (*sha256_final)(void* state, unsigned char digest[32]);
  void (*sha256_free)(void* state);

  // A ZIP archive opened for reading (ZIP64 understood). Entry reads check
  // the CRC-32 at the end of the data; the caller checks the size.
  void* (*zip_open)(const char* path, QxError* error);
  int64_t (*zip_count)(void* archive);
  int (*zip_stat)(void* archive, uint64_t index, QxZipEntry* entry, QxError* error);
  void* (*zip_entry_open)(void* archive, uint64_t index, QxError* error);
  // Bytes read, 0 at the end, -1 on failure.
  int64_t (*zip_entry_read)(void* entry, void* buffer, size_t n, QxError* error);
  int (*zip_entry_close)(void* entry, QxError* error);
  void (*zip_close)(void* archive);
};

typedef const QxDownloadModule* (*QxDownloadEntryFn)(void);

}  // extern "C"
