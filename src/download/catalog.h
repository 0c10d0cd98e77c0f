// The release catalog: the downloadable assets of the latest release joined
// with the descriptions of metadata.json by asset file name; its listing
// (download --list) and the choice of one asset.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "download/module_api.h"
#include "download/release.h"

namespace quillix::download {

struct ReleaseCatalog {
  std::vector<ReleaseAsset> assets;  // sorted by name, byte order
  MetadataMap metadata;
};

// Reads the latest release at the release API URL and, when it lists a
// metadata.json, joins its descriptions; a metadata.json that cannot be read
// leaves the catalog without descriptions.
Result<ReleaseCatalog> FetchReleaseCatalog(const QxDownloadModule& m, const Context& ctx,
                                           std::string_view release_api);

// Fetches and reads metadata.json.
Result<MetadataMap> FetchReleaseMetadata(const QxDownloadModule& m, const Context& ctx,
                                         const std::string& url);

// True for the archives the catalog offers: names ending in ".zip" (any
// case) other than "dictionary_fts5.zip".
bool IsOfferedArchive(std::string_view name);

// The two forms of the listing: plain text, or a pretty-printed
// {"dictionaries": [...]} (the json output mode).
enum class ListingFormat { kText, kJson };

std::string CatalogListing(const std::vector<ReleaseAsset>& assets, const MetadataMap& metadata,
                           ListingFormat format);

// Writes the listing to standard output; only the JSON form reports a
// failure to write.
Status PrintReleaseCatalog(const std::vector<ReleaseAsset>& assets, const MetadataMap& metadata,
                           ListingFormat format);

// The asset a selector (trimmed, not empty) names: an offered archive by file
// name with or without ".zip" in any case, else the asset a metadata record
// with that source_dict (any case) names exactly. The record is empty when
// the asset has none.
Result<std::pair<ReleaseAsset, ReleaseMetadata>> ResolveReleaseAsset(const std::vector<ReleaseAsset>& assets,
                                                                     const MetadataMap& metadata,
                                                                     std::string_view selector);

}  // namespace quillix::download
