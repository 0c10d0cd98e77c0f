// The dictionary page under /ui/: one HTML page, its script, style and icon,
// embedded in the program at build time (src/rest/ui/). Each file goes out
// with headers that let the browser run only the page's own script and style
// and talk only to this server, and with an ETag for cheap revalidation.
#pragma once

#include <span>
#include <string_view>

#include "rest/response.h"

namespace quillix::rest {

// One embedded file; written by the build (cmake/embed_page.cmake).
struct PageFile {
  std::string_view name;  // under /ui/; "" is the page itself
  std::string_view content_type;
  std::string_view etag;  // quoted, a hash of the bytes
  std::string_view bytes;
};

std::span<const PageFile> PageFiles();

// The one file under /ui/ that the server writes (Api::PageSettings).
inline constexpr std::string_view kPageSettings = "settings.json";

// The answer to `method` on /ui/`name` for a request that carried
// `if_none_match` (empty when it had none): 200 with the file, 304 when the
// file's ETag matches, 404 for a name that is not a file of the page and 405
// for a method other than GET and HEAD.
Response ServePageFile(std::string_view name, std::string_view method, std::string_view if_none_match);

// Whether an If-None-Match value matches `etag` by the weak comparison: "*",
// or one of its comma-separated entity tags with any W/ prefix dropped.
bool EtagMatches(std::string_view if_none_match, std::string_view etag);

}  // namespace quillix::rest
