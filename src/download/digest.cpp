/*
 * Reads the expected SHA-256 out of a release's digest text, and turns a computed hash into the
 * same lower-case hex form, so that the two can be compared as plain strings.
 */
#include "download/digest.h"

#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::download {

Result<std::optional<std::string>> Sha256FromDigest(std::string_view digest) {
  const std::string lower = utf8::ToLower(utf8::TrimSpace(digest));
  const auto colon = lower.find(':');
  // Without a colon, substr takes the whole text: "" and "sha512:ab" give nullopt, while a bare
  // "sha256" goes on with empty hex and fails the length test below.
  if (lower.substr(0, colon) != "sha256") return std::nullopt;
  std::string hex = colon == std::string::npos ? "" : lower.substr(colon + 1);
  bool ok = hex.size() == 64;
  for (char c : hex) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!ok) {
    return Fail("malformed digest " + Quote(utf8::TrimSpace(digest)) + ": sha256 takes 64 hex digits");
  }
  return hex;
}

std::string HexOf(const unsigned char* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, so the byte 0x0A becomes "0a".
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
