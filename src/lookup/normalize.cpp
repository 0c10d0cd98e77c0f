/*
 * Brings a search term into NFC through utf8proc and, except for full-text queries, lower-cases
 * the result; an empty optional stands for failure and, in NormalizedTerm, also for a term that
 * would stay the same.
 */
#include "lookup/normalize.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "base/utf8.h"

namespace quillix::lookup {

namespace {

std::optional<std::string> Nfc(std::string_view s) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                          static_cast<utf8proc_ssize_t>(s.size()), &out,
                                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  // utf8proc allocates the buffer with malloc, hence free. Ownership is taken before the error
  // test so that both returns release it; after a failure the pointer is null, which free accepts.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (n < 0) return std::nullopt;  // not valid UTF-8 (or no memory)
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

}  // namespace

std::optional<std::string> NormalizedTerm(Kind kind, std::string_view trimmed) {
  auto normal = kind == Kind::kMeaning ? Nfc(trimmed) : NormalizedHeadword(trimmed);
  if (!normal || *normal == trimmed) return std::nullopt;
  return normal;
}

std::optional<std::string> NormalizedHeadword(std::string_view trimmed) {
  bool ascii = true;
  for (const char c : trimmed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // ASCII is its own NFC form.
  if (ascii) return utf8::ToLower(trimmed);
  auto normal = Nfc(trimmed);
  if (!normal) return std::nullopt;
  return utf8::ToLower(*normal);
}

}  // namespace quillix::lookup
