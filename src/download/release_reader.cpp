/*
 * Turns the two parsed JSON documents into an asset list sorted by name and a metadata map keyed
 * by asset file name. A missing or non-array list gives nullopt, while a single entry that is no
 * object or lacks a required text is skipped, so the others survive. Neither reader needs the
 * other to have run.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "download/json_text.h"
#include "download/release.h"

namespace quillix::download {

namespace {

// Accepts "Metadata.JSON" and "dist/metadata.json" but not "my-metadata.json", since a longer name
// must have a slash before the last part.
bool IsMetadataFile(std::string_view name) {
  const std::string lower = utf8::ToLower(name);
  return lower == "metadata.json" || lower.ends_with("/metadata.json");
}

ReleaseMetadata ReadRecord(const nlohmann::json& item, const std::string& source_dict) {
  return ReleaseMetadata{
      .source_dict = source_dict,
      .direction = MemberText(item, "direction"),
      .word_count = MemberWhole(item, "word_count"),
      .description = MemberText(item, "description"),
  };
}

}  // namespace

std::optional<ReleaseListing> ReadReleaseAssets(const nlohmann::json& doc) {
  const auto list = doc.find("assets");
  if (list == doc.end() || !list->is_array()) return std::nullopt;

  ReleaseListing out;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    ReleaseAsset asset{
        .name = MemberText(item, "name"),
        .download_url = MemberText(item, "browser_download_url"),
        .size_bytes = MemberWhole(item, "size"),
        .digest = MemberText(item, "digest"),
    };
    if (asset.name.empty() || asset.download_url.empty()) continue;
    // Runs before the sort, so among several matches the last in response order wins. The file
    // also stays in the asset list.
    if (IsMetadataFile(asset.name)) out.metadata_url = asset.download_url;
    out.assets.push_back(std::move(asset));
  }
  std::stable_sort(out.assets.begin(), out.assets.end(),
                   [](const ReleaseAsset& a, const ReleaseAsset& b) { return a.name < b.name; });
  return out;
}

std::optional<MetadataMap> ReadMetadataRecords(const nlohmann::json& doc) {
  const auto list = doc.find("dictionaries");
  if (list == doc.end() || !list->is_array()) return std::nullopt;

  MetadataMap out;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    const std::string source_dict = MemberText(item, "source_dict");
    if (source_dict.empty()) continue;
    std::string asset_name = MemberText(item, "asset_name");
    // A record with source_dict "abc" and no asset_name is filed under "abc.zip".
    if (asset_name.empty()) asset_name = source_dict + ".zip";
    // A later record for the same asset name replaces the earlier one.
    out.insert_or_assign(std::move(asset_name), ReadRecord(item, source_dict));
  }
  return out;
}

}  // namespace quillix::download
