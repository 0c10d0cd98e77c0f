// The release catalog: the downloadable assets of the latest release and the
// descriptions of metadata.json, joined by asset file name.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::download {

struct ReleaseAsset {
  std::string name;  // as the release lists it, case kept
  std::string download_url;
  std::int64_t size_bytes = 0;  // 0 when not stated
  std::string digest;           // e.g. "sha256:<hex>"; empty when not stated
};

struct ReleaseMetadata {
  std::string source_dict;  // never empty in a stored record
  std::string direction;
  std::int64_t word_count = 0;
  std::string description;  // kept, never shown
};

// Keyed by the asset file name a record describes (case-sensitive).
using MetadataMap = std::map<std::string, ReleaseMetadata>;

struct ReleaseCatalog {
  std::vector<ReleaseAsset> assets;  // sorted by name, byte order
  MetadataMap metadata;
};

// The assets of a release response and the download address of its
// metadata.json (empty when the release has none).
struct ReleaseListing {
  std::vector<ReleaseAsset> assets;
  std::string metadata_url;
};

// Reads the release API's answer, a JSON object: only `assets` and, of each,
// `name`, `browser_download_url`, `size` and `digest`. nullopt when `assets`
// is missing or not an array.
std::optional<ReleaseListing> ReadReleaseAssets(const nlohmann::json& doc);

// Reads metadata.json, a JSON object: only its `dictionaries` array. nullopt
// when that is missing or not an array.
std::optional<MetadataMap> ReadMetadataRecords(const nlohmann::json& doc);

}  // namespace quillix::download
