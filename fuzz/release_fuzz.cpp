// Reads arbitrary bytes as a release response and as metadata.json and
// aborts when a catalog breaks its promises: every asset named and
// addressed, the list sorted, no stored record without its source_dict.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "download/release.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto doc = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return 0;
  if (auto listing = quillix::download::ReadReleaseAssets(doc)) {
    const auto& assets = listing->assets;
    for (std::size_t i = 0; i < assets.size(); ++i) {
      Check(!assets[i].name.empty() && !assets[i].download_url.empty(), "asset without name or address");
      Check(i == 0 || assets[i - 1].name <= assets[i].name, "assets out of order");
    }
  }
  if (auto metadata = quillix::download::ReadMetadataRecords(doc)) {
    for (const auto& [asset, record] : *metadata) {
      Check(!asset.empty() && !record.source_dict.empty(), "record without asset name or source_dict");
    }
  }
  return 0;
}
