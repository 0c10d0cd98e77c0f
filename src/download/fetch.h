// Fetching through the download module's shared HTTP client: a document read
// whole into memory, or an asset streamed to disk and checked against the
// SHA-256 digest the release lists for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"
#include "download/module_api.h"

namespace quillix::download {

inline constexpr char kUserAgent[] = "vantorel";
// A connection or transfer that brings no byte for this long fails.
inline constexpr long kStallSeconds = 60;
// The most a document read whole (the release description, metadata.json)
// may hold: far beyond any real release, and it keeps a hostile server from
// filling memory.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{4} << 20;

// Receives the final response of a GET.
class HttpSink {
 public:
  virtual ~HttpSink() = default;
  // Once, before any data; false stops the transfer.
  virtual bool Begin(long status, std::int64_t content_length) = 0;
  // False stops the transfer.
  virtual bool Data(std::string_view bytes) = 0;
};

enum class HttpEnd { kComplete, kStopped };

// One GET with the headers Accept and User-Agent. A request that cannot be
// built or sent, or a transfer that breaks, fails with the client's error;
// one that `ctx` cancels (within a tenth of a second) fails with its error.
Result<HttpEnd> HttpGet(const QxDownloadModule& m, const Context& ctx, const std::string& url,
                        const std::string& accept, HttpSink& sink, long stall_seconds = kStallSeconds);

// The whole body of a 200 answer; any other status fails with
// "request failed (<status>): <body trimmed>". A body (of any status) larger
// than `limit` fails as soon as the limit is passed, without reading on.
Result<std::string> HttpGetString(const QxDownloadModule& m, const Context& ctx, const std::string& url,
                                  const std::string& accept, std::size_t limit = kMaxDocumentBytes);

// GETs `url` (Accept: application/octet-stream) and, on status 200, streams
// the body into a temporary file beside `path` that replaces `path` only when
// the transfer is complete and, if `sha256_hex` is given, the file's SHA-256
// matches it. On any failure `path` is left as it was. Another status fails
// with "download failed (<status>): <first 2048 bytes, trimmed>".
Status DownloadFile(const QxDownloadModule& m, const Context& ctx, const std::string& url,
                    const std::string& path, const std::optional<std::string>& sha256_hex,
                    ProgressBar& progress, long stall_seconds = 60);

// The release's `digest` of an asset:

// The lower-case hex SHA-256 that a digest "sha256:<64 hex digits>" names
// (prefix and digits in any case, white space around it ignored). nullopt
// when there is no digest or it names another algorithm, which leave the
// file unchecked. A digest that names sha256 ("sha256" before a colon, or
// alone) but does not hold exactly 64 hex digits fails: a malformed value
// must not leave the file unchecked.
Result<std::optional<std::string>> Sha256FromDigest(std::string_view digest);

// Lower-case hex of bytes.
std::string HexOf(const unsigned char* bytes, std::size_t n);

// The failure message when the downloaded file's hash differs.
std::string DigestMismatch(std::string_view file, std::string_view expected_hex, std::string_view actual_hex);

}  // namespace quillix::download
