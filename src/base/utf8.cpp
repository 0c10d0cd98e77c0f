/*
 * Decodes, checks, repairs and measures UTF-8 text. DecodeAt holds the rules for what is valid,
 * and the walking functions rest on it: they advance by the size it returns, which is at least 1
 * inside the text, so their loops end even on broken input. A size of 1 together with kReplacement
 * marks an invalid byte, while a real U+FFFD has size 3. ValidPrefix adds fast paths that must
 * accept exactly what DecodeAt accepts, and MakeValid repairs text from one stop of ValidPrefix to
 * the next. Normalisation, case and width data come from utf8proc.
 */
#include "base/utf8.h"

#include <utf8proc.h>

#include <bit>
#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillix::utf8 {

Decoded DecodeAt(std::string_view s, std::size_t i) {
  if (i >= s.size()) return {kReplacement, 0};
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need;
  char32_t cp;
  char32_t min;
  // C0 and C1 could only begin overlong forms, and F5 and up only values above U+10FFFF, so they
  // fall to the last branch with stray continuation bytes. `min` is the smallest value that needs
  // this length.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  // i + need is the index of the last byte required. A sequence cut off by the end consumes one
  // byte only, so the bytes after it are judged on their own.
  if (i + need >= s.size()) return {kReplacement, 1};
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {kReplacement, 1};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 is overlong, ED A0 80 gives the surrogate
  // D800, and F4 90 80 80 gives 110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, need + 1};
}

void Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Runs of ASCII are passed sixteen
// bytes at a time (SSE2), and the three-byte forms (Hangul among them) are
// checked in place: after E1..EF every continuation pair is valid except
// ED A0..BF (the surrogates); E0 (with its overlong forms) and the rest go to
// DecodeAt.
std::size_t ValidPrefix(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i < n) {
#if defined(__SSE2__)
    if (i + 16 <= n) {
      // One bit per byte, set where the byte is 0x80 or more, with the lowest bit for p[i]. Zero
      // therefore means sixteen ASCII bytes.
      const auto high =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
      if (high == 0) {
        i += 16;
        continue;
      }
      i += std::countr_zero(high);  // the first byte from 0x80 up
    }
#endif
    // Steps through the last bytes, fewer than sixteen, and through all ASCII when SSE2 is not
    // there.
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    // A run of other characters, up to the next ASCII byte.
    while (i < n && p[i] >= 0x80) {
      const unsigned b = p[i];
      if (i + 2 < n) {
        // XOR with 0x80 maps 80..BF to 00..3F and everything else to 40 or more, so one comparison
        // of the OR checks both bytes. The unsigned subtraction below wraps for lead bytes under
        // E1, so it needs no lower bound.
        const unsigned b1 = p[i + 1];
        // E1..EF, and both next bytes from 80 to BF.
        if (b - 0xE1 <= 0xEF - 0xE1 && ((b1 ^ 0x80) | (p[i + 2] ^ 0x80)) < 0x40 && (b != 0xED || b1 < 0xA0)) {
          i += 3;
          continue;
        }
      }
      const Decoded d = DecodeAt(text, i);
      if (d.size == 1) return i;  // only ASCII is valid in one byte
      i += d.size;
    }
  }
  return i;
}

void MakeValid(std::string& text, std::string& spare) {
  // Valid text returns at once, with neither string touched.
  std::size_t i = ValidPrefix(text, 0);
  if (i == text.size()) return;
  std::string& out = spare;
  out.clear();
  out.reserve(text.size() + 16);
  std::size_t copied = 0;
  while (i < text.size()) {
    // Copies the valid run before the bad byte, then passes that one byte: 61 FF 62 becomes 61 EF
    // BF BD 62. `copied` can reach text.size(), where the last append adds nothing.
    out.append(text, copied, i - copied);
    Append(out, kReplacement);
    copied = i + 1;
    i = ValidPrefix(text, copied);
  }
  out.append(text, copied);
  // The old buffer of `text` ends up in `spare`, ready for the next call; the two must be
  // different strings.
  text.swap(out);
}

std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    i += b < 0x80 ? 1 : DecodeAt(s, i).size;
    ++n;
  }
  return n;
}

bool IsSpace(char32_t cp) {
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Decoded d = DecodeAt(s, begin);
    if (d.size == 1 && d.cp == kReplacement) break;
    if (!IsSpace(d.cp)) break;
    begin += d.size;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    // For 61 E3 80 80, `start` walks back to E3 and decodes U+3000, so `end` becomes 1. For 61 80
    // it lands on 61, whose size does not reach `end`, and the invalid tail stays.
    const Decoded d = DecodeAt(s, start);
    if (start + d.size != end || (d.size == 1 && d.cp == kReplacement)) break;
    if (!IsSpace(d.cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::optional<std::string> Nfc(std::string_view s) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                          static_cast<utf8proc_ssize_t>(s.size()), &out,
                                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  // utf8proc_map allocates the result with malloc. Taking ownership before the error check frees
  // it on either path, and freeing null does nothing.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (n < 0) return std::nullopt;  // not valid UTF-8 (or no memory)
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

std::string ToLower(std::string_view s) {
  std::string out;
  // An estimate only, as a mapping can change the length: U+212A takes three bytes and its lower
  // case "k" one.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(s, i);
    Append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.cp))));
    i += d.size;
  }
  return out;
}

int Columns(char32_t cp) {
  if (cp < 0x7F) return cp >= 0x20 ? 1 : 0;
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  // The clamp keeps the sum in the text overload, which casts to an unsigned type, from wrapping.
  return w < 0 ? 0 : w;
}

std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = DecodeAt(s, i);
    n += static_cast<std::size_t>(Columns(d.cp));
    i += d.size;
  }
  return n;
}

std::string_view PrefixOfColumns(std::string_view s, std::size_t columns) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = DecodeAt(s, i);
    n += static_cast<std::size_t>(Columns(d.cp));
    // A wide character that would cross the limit is left out, so the prefix may fall a column
    // short. Zero-width marks after the last character that fits are kept, since they do not raise
    // n.
    if (n > columns) return s.substr(0, i);
    i += d.size;
  }
  return s;
}

}  // namespace quillix::utf8
