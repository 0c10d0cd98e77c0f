/*
 * Rewrites a lookup term in two separate ways, by Unicode normal form and by cutting punctuation
 * off its ends, and gives a string only when the result differs from the term, so that nothing is
 * looked up twice.
 */
#include "lookup/normalize.h"

#include <utf8proc.h>

#include "base/utf8.h"
#include "db/headword.h"

namespace quillix::lookup {

std::optional<std::string> NormalizedTerm(Kind kind, std::string_view trimmed) {
  auto normal = kind == Kind::kMeaning ? utf8::Nfc(trimmed) : db::NormalizedHeadword(trimmed);
  if (!normal || *normal == trimmed) return std::nullopt;
  return normal;
}

namespace {

bool IsPunctuation(char32_t cp) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> WithoutPunctuation(std::string_view trimmed) {
  std::size_t begin = 0;
  std::size_t end = trimmed.size();
  bool changed = true;
  // Each pass cuts at most one character from either end, and the first pass that cuts none is the
  // last: the 8 bytes of "(사전)" shrink to bytes 1 to 6 in one pass.
  while (changed && begin < end) {
    changed = false;
    const utf8::Decoded first = utf8::DecodeAt(trimmed, begin);
    if (IsPunctuation(first.cp) || utf8::IsSpace(first.cp)) {
      begin += first.size;
      changed = true;
    }
    std::size_t last = end - 1;
    while (last > begin && (static_cast<unsigned char>(trimmed[last]) & 0xC0) == 0x80) --last;
    // The cut at the front may have moved begin up to end, as for a lone comma; nothing is then
    // left to cut here.
    if (last >= begin && last < end) {
      const utf8::Decoded d = utf8::DecodeAt(trimmed, last);
      if (last + d.size == end && (IsPunctuation(d.cp) || utf8::IsSpace(d.cp)) && last >= begin) {
        end = last;
        changed = true;
      }
    }
  }
  if (begin >= end || (begin == 0 && end == trimmed.size())) return std::nullopt;
  return std::string(trimmed.substr(begin, end - begin));
}

}  // namespace quillix::lookup
