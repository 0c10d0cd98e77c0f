// The release's `digest` of an asset and the check of a downloaded file against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillix::download {

// The lower-case hex SHA-256 that a digest "sha256:<64 hex digits>" names
// (prefix and digits in any case). nullopt for anything else: another
// algorithm, a malformed value or none, which leave the file unchecked.
std::optional<std::string> Sha256FromDigest(std::string_view digest);

// Lower-case hex of bytes.
std::string HexOf(const unsigned char* bytes, std::size_t n);

// The failure message when the downloaded file's hash differs.
std::string DigestMismatch(std::string_view file, std::string_view expected_hex, std::string_view actual_hex);

}  // namespace quillix::download
