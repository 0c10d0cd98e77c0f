/*
 * Builds the headword key, running NFC only when the text has non-ASCII bytes.
 */
#include "db/headword.h"

#include "base/utf8.h"

namespace quillix::db {

std::optional<std::string> NormalizedHeadword(std::string_view trimmed) {
  bool ascii = true;
  // Without the cast, byte 0xC3 in a signed char would be negative and pass as ASCII.
  for (const char c : trimmed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // ASCII is its own NFC form.
  if (ascii) return utf8::ToLower(trimmed);
  auto normal = utf8::Nfc(trimmed);
  if (!normal) return std::nullopt;
  return utf8::ToLower(*normal);
}

}  // namespace quillix::db
