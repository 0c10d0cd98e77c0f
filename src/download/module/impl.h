// The module's functions behind the table of download/module_api.h.
#pragma once

#include <string_view>

#include "download/module_api.h"

namespace quillix::download::module {

// Copies text into the error, cut to fit.
void SetError(QxError* error, std::string_view text);

int HttpGet(const QxHttpRequest* request, const QxHttpSink* sink, QxError* error) noexcept;

void* Sha256New();
void Sha256Update(void* state, const void* bytes, size_t n);
void Sha256Final(void* state, unsigned char digest[32]);
void Sha256Free(void* state);

void* ZipOpen(const char* path, QxError* error) noexcept;
int64_t ZipCount(void* archive);
int ZipStat(void* archive, uint64_t index, QxZipEntry* entry, QxError* error);
void* ZipEntryOpen(void* archive, uint64_t index, QxError* error);
int64_t ZipEntryRead(void* entry, void* buffer, size_t n, QxError* error);
int ZipEntryClose(void* entry, QxError* error);
void ZipClose(void* archive);

}  // namespace quillix::download::module
