// The release documents as read: the latest release's answer (its assets)
// and metadata.json (the descriptions of the dictionaries), decoded from the
// bytes a server sent, keeping only what is read.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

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

// The assets of a release response and the download address of its
// metadata.json (empty when the release has none).
struct ReleaseListing {
  std::vector<ReleaseAsset> assets;
  std::string metadata_url;
};

// The release API's answer; see ReadReleaseAssets.
Result<ReleaseListing> ParseReleaseResponse(std::string_view body);

// metadata.json; see ReadMetadataRecords.
Result<MetadataMap> ParseReleaseMetadata(std::string_view body);

// Reads the release API's answer, a JSON object: only `assets` and, of each,
// `name`, `browser_download_url`, `size` and `digest`. nullopt when `assets`
// is missing or not an array.
std::optional<ReleaseListing> ReadReleaseAssets(const nlohmann::json& doc);

// Reads metadata.json, a JSON object: only its `dictionaries` array. nullopt
// when that is missing or not an array.
std::optional<MetadataMap> ReadMetadataRecords(const nlohmann::json& doc);

// How the documents' values are read as text and as whole numbers:

// A number in the shortest form that reads back exactly; exponent form
// ("1e+06", "1e-05") when the decimal exponent is below -4 or at least 6.
std::string NumberText(double v);

// A member of `object` as text, trimmed: a string as it is, a number by
// NumberText, true/false as words; absent, null, arrays and objects give "".
std::string MemberText(const nlohmann::json& object, std::string_view key);

// A numeric member truncated toward zero (saturating); 0 for anything else.
std::int64_t MemberWhole(const nlohmann::json& object, std::string_view key);

}  // namespace quillix::download
