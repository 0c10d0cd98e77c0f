// The release's `digest` of an asset and the check of a downloaded file against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::download {

// The lower-case hex SHA-256 that a digest "sha256:<64 hex digits>" names
// (prefix and digits in any case, white space around it ignored). nullopt
// when there is no digest or it names another algorithm, which leave the
// file unchecked. A digest that names sha256 ("sha256" before a colon, or
// alone) but does not hold exactly 64 hex digits fails: a malformed value
// must not leave the file unchecked.
Result<std::optional<std::string>> Sha256FromDigest(std::string_view digest);

// Lower-case hex of bytes.
std::string HexOf(const unsigned char* bytes, std::size_t n);

// The failure message when the downloaded file's hash differs.
std::string DigestMismatch(std::string_view file, std::string_view expected_hex, std::string_view actual_hex);

}  // namespace quillix::download
