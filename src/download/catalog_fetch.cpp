/*
 * Fetches the release listing and then, if it names a metadata URL, the descriptions to go with
 * it. A failure of the first request or its parsing ends the call, while one in the second is
 * dropped.
 */
#include "base/utf8.h"
#include "download/catalog.h"
#include "download/http.h"
#include "download/release_parse.h"

namespace quillix::download {

Result<ReleaseCatalog> FetchReleaseCatalog(const QxDownloadModule& m, std::string_view release_api) {
  const std::string url(utf8::TrimSpace(release_api));
  // Checked after trimming, so a URL of blanks alone fails before a request is made.
  if (url.empty()) return Fail("release API URL is empty");
  auto body = HttpGetString(m, url, "application/vnd.github+json");
  if (!body) return Wrap("fetch latest release", body.error());
  auto listing = ParseReleaseResponse(*body);
  if (!listing) return Fail(listing.error());

  ReleaseCatalog catalog{.assets = std::move(listing->assets)};
  if (!listing->metadata_url.empty()) {
    // The error is not passed on: the map stays empty and the assets can still be listed.
    if (auto metadata = FetchReleaseMetadata(m, listing->metadata_url))
      catalog.metadata = std::move(*metadata);
  }
  return catalog;
}

Result<MetadataMap> FetchReleaseMetadata(const QxDownloadModule& m, const std::string& url) {
  auto body = HttpGetString(m, url, "application/json");
  if (!body) return Fail(body.error());
  return ParseReleaseMetadata(*body);
}

}  // namespace quillix::download
