// Decoding the release documents from the bytes a server sent.
#pragma once

#include <string_view>

#include "base/error.h"
#include "download/release.h"

namespace quillix::download {

// The release API's answer; see ReadReleaseAssets.
Result<ReleaseListing> ParseReleaseResponse(std::string_view body);

// metadata.json; see ReadMetadataRecords.
Result<MetadataMap> ParseReleaseMetadata(std::string_view body);

}  // namespace quillix::download
