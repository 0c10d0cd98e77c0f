#include "download/digest.h"

#include "base/utf8.h"

namespace quillix::download {

std::optional<std::string> Sha256FromDigest(std::string_view digest) {
  constexpr std::string_view kPrefix = "sha256:";
  const std::string lower = utf8::ToLower(utf8::TrimSpace(digest));
  if (!lower.starts_with(kPrefix)) return std::nullopt;
  std::string hex = lower.substr(kPrefix.size());
  if (hex.size() != 64) return std::nullopt;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return hex;
}

std::string HexOf(const unsigned char* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

std::string DigestMismatch(std::string_view file, std::string_view expected_hex,
                           std::string_view actual_hex) {
  return "digest mismatch for " + std::string(file) +
         ": the release lists sha256:" + std::string(expected_hex) +
         ", the download has sha256:" + std::string(actual_hex);
}

}  // namespace quillix::download
