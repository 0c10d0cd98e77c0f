// Saving one asset to disk as it arrives.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "base/progress.h"
#include "download/module_api.h"

namespace quillix::download {

// GETs `url` (Accept: application/octet-stream) and, on status 200, streams
// the body into a temporary file beside `path` that replaces `path` only when
// the transfer is complete and, if `sha256_hex` is given, the file's SHA-256
// matches it. On any failure `path` is left as it was. Another status fails
// with "download failed (<status>): <first 2048 bytes, trimmed>".
Status DownloadFile(const QxDownloadModule& m, const std::string& url, const std::string& path,
                    const std::optional<std::string>& sha256_hex, ProgressBar& progress,
                    long stall_seconds = 60);

}  // namespace quillix::download
