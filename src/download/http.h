// GET requests through the download module's shared HTTP client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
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
// built or sent, or a transfer that breaks, fails with the client's error.
Result<HttpEnd> HttpGet(const QxDownloadModule& m, const std::string& url, const std::string& accept,
                        HttpSink& sink, long stall_seconds = kStallSeconds);

// The whole body of a 200 answer; any other status fails with
// "request failed (<status>): <body trimmed>". A body (of any status) larger
// than `limit` fails as soon as the limit is passed, without reading on.
Result<std::string> HttpGetString(const QxDownloadModule& m, const std::string& url,
                                  const std::string& accept, std::size_t limit = kMaxDocumentBytes);

}  // namespace quillix::download
