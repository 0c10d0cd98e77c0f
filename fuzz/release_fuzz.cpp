// Reads arbitrary bytes as a release response and as metadata.json and
// aborts when a catalog breaks its promises: every asset named and
// addressed, the list sorted, no stored record without its source_dict; and
// when the decoding that keeps only what is read finds other assets or
// records than a reading of the whole document does.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "check.h"
#include "download/fetch.h"
#include "download/release.h"

namespace {

using quillix::fuzz::Check;
using namespace quillix::download;

bool SameAssets(const ReleaseListing& a, const ReleaseListing& b) {
  if (a.metadata_url != b.metadata_url || a.assets.size() != b.assets.size()) return false;
  for (std::size_t i = 0; i < a.assets.size(); ++i) {
    const ReleaseAsset &x = a.assets[i], &y = b.assets[i];
    if (x.name != y.name || x.download_url != y.download_url || x.size_bytes != y.size_bytes ||
        x.digest != y.digest)
      return false;
  }
  return true;
}

bool SameRecords(const MetadataMap& a, const MetadataMap& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.source_dict != j->second.source_dict ||
        i->second.direction != j->second.direction || i->second.word_count != j->second.word_count ||
        i->second.description != j->second.description)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto doc = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  const bool object = doc.is_object();
  const auto whole = object ? ReadReleaseAssets(doc) : std::nullopt;
  if (whole) {
    const auto& assets = whole->assets;
    for (std::size_t i = 0; i < assets.size(); ++i) {
      Check(!assets[i].name.empty() && !assets[i].download_url.empty(), "asset without name or address");
      Check(i == 0 || assets[i - 1].name <= assets[i].name, "assets out of order");
      (void)Sha256FromDigest(assets[i].digest);
    }
  }
  const auto kept = ParseReleaseResponse(body);
  Check(kept.has_value() == whole.has_value(), "filtered release decoding disagrees on success");
  if (kept && whole) Check(SameAssets(*kept, *whole), "filtered release decoding found other assets");

  const auto records = object ? ReadMetadataRecords(doc) : std::nullopt;
  if (records) {
    for (const auto& [asset, record] : *records) {
      Check(!asset.empty() && !record.source_dict.empty(), "record without asset name or source_dict");
    }
  }
  const auto kept_records = ParseReleaseMetadata(body);
  Check(kept_records.has_value() == records.has_value(), "filtered metadata decoding disagrees on success");
  if (kept_records && records)
    Check(SameRecords(*kept_records, *records), "filtered metadata found other records");
  return 0;
}
