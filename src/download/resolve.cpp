/*
 * Finds the asset a selector names, in two passes. Archive names come first, with or without their
 * extension; metadata is searched by source_dict only when none fits. An archive name therefore
 * wins over an equal dictionary name.
 */
#include "base/strconv.h"
#include "base/utf8.h"
#include "download/catalog.h"

namespace quillix::download {

namespace {

const ReleaseAsset* ByArchiveName(const std::vector<ReleaseAsset>& assets, const std::string& key) {
  for (const auto& a : assets) {
    if (!IsOfferedArchive(a.name)) continue;
    const std::string lower = utf8::ToLower(a.name);
    // The key must already be lower case; dropping four characters lets "abc" find "ABC.zip".
    if (lower == key || std::string_view(lower).substr(0, lower.size() - 4) == key) return &a;
  }
  return nullptr;
}

}  // namespace

Result<std::pair<ReleaseAsset, ReleaseMetadata>> ResolveReleaseAsset(const std::vector<ReleaseAsset>& assets,
                                                                     const MetadataMap& metadata,
                                                                     std::string_view selector) {
  if (selector.empty()) return Fail("empty selector");
  const std::string key = utf8::ToLower(utf8::TrimSpace(selector));
  if (const ReleaseAsset* a = ByArchiveName(assets, key)) {
    // An asset without a metadata record still resolves, with empty metadata.
    const auto it = metadata.find(a->name);
    return std::pair{*a, it == metadata.end() ? ReleaseMetadata{} : it->second};
  }
  const std::string folded = utf8::ToLower(selector);
  // A record whose asset is not in the release is passed over and the search goes on.
  for (const auto& [asset_name, record] : metadata) {
    if (utf8::ToLower(record.source_dict) != folded) continue;
    for (const auto& a : assets) {
      if (a.name == asset_name) return std::pair{a, record};
    }
  }
  return Fail("no downloadable asset matches " + Quote(selector));
}

}  // namespace quillix::download
