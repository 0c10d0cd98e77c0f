#include "lookup/normalize.h"

#include "base/utf8.h"

namespace quillix::lookup {

std::optional<std::string> NormalizedTerm(Kind kind, std::string_view trimmed) {
  auto normal = kind == Kind::kMeaning ? utf8::Nfc(trimmed) : NormalizedHeadword(trimmed);
  if (!normal || *normal == trimmed) return std::nullopt;
  return normal;
}

std::optional<std::string> NormalizedHeadword(std::string_view trimmed) {
  bool ascii = true;
  for (const char c : trimmed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // ASCII is its own NFC form.
  if (ascii) return utf8::ToLower(trimmed);
  auto normal = utf8::Nfc(trimmed);
  if (!normal) return std::nullopt;
  return utf8::ToLower(*normal);
}

}  // namespace quillix::lookup
