#include "layout/html_entities.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "base/controls.h"
#include "base/utf8.h"

namespace quillix::layout {
namespace {

struct NamedReferenceRow {
  std::string_view name;
  std::string_view text;
};

#include "layout/html_entities_table.inc"

static_assert(std::size(kNamedReferences) == kNamedReferenceCount);
static_assert(std::ranges::is_sorted(kNamedReferences, {}, &NamedReferenceRow::name));

// The rows of the names that begin with each byte (all names are ASCII),
// so that a search looks at a few dozen short names instead of the table.
struct Rows {
  std::size_t begin = 0;
  std::size_t end = 0;
};
constexpr std::array<Rows, 128> kRowsByFirstByte = [] {
  std::array<Rows, 128> rows{};
  for (std::size_t k = 0; k < kNamedReferenceCount; ++k) {
    Rows& r = rows[static_cast<unsigned char>(kNamedReferences[k].name[0])];
    if (r.end == 0) r.begin = k;
    r.end = k + 1;
  }
  return rows;
}();

// The order of std::string_view, compared in place (the names are a few
// bytes long, too short for a memcmp call to pay).
bool NameLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  return a.size() < b.size();
}

// Legacy names (those valid without ';') are at most this long.
constexpr std::size_t kLongestLegacyName = 6;

// Numeric references to 0x80..0x9F stand for the windows-1252 characters;
// the five code points that table leaves undefined stay as they are.
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kTooLarge = 0x110000;

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char32_t NumericReplacement(char32_t cp, bool replace_controls) {
  if (cp == 0 || cp >= kTooLarge || (cp >= 0xD800 && cp <= 0xDFFF)) return utf8::kReplacement;
  if (cp >= 0x80 && cp <= 0x9F) cp = kWindows1252[cp - 0x80];
  if (replace_controls && controls::IsNonSpaceControl(cp)) return utf8::kReplacement;
  return cp;
}

// `s` starts just after "&#". Returns the bytes consumed after "&#", or 0
// when no digit follows (then the text is not a reference).
std::size_t DecodeNumeric(std::string_view s, std::string& out, bool replace_controls) {
  std::size_t i = 0;
  const bool hex = !s.empty() && (s[0] == 'x' || s[0] == 'X');
  if (hex) ++i;
  const int base = hex ? 16 : 10;
  const std::size_t first_digit = i;
  char32_t value = 0;
  for (int d; i < s.size() && (d = DigitValue(s[i], hex)) >= 0; ++i) {
    // Saturate: every value past U+10FFFF gives the same result.
    value = std::min<char32_t>(value * base + static_cast<char32_t>(d), kTooLarge);
  }
  if (i == first_digit) return 0;
  if (i < s.size() && s[i] == ';') ++i;
  utf8::Append(out, NumericReplacement(value, replace_controls));
  return i;
}

// `s` starts just after '&'. Returns the bytes of the longest reference name
// that `s` begins with, or 0.
std::size_t DecodeNamed(std::string_view s, std::string& out) {
  // Names are ASCII letters and digits with an optional final ';', so the
  // only name longer than the alphanumeric run is the run plus ';'.
  std::size_t run = 0;
  while (run < s.size() && run < kLongestReferenceName && IsAlnum(s[run])) ++run;
  if (run == 0) return 0;
  if (run < s.size() && s[run] == ';') {
    if (const std::string_view text = NamedReference(s.substr(0, run + 1)); !text.empty()) {
      out.append(text);
      return run + 1;
    }
  }
  for (std::size_t len = std::min(run, kLongestLegacyName); len >= 2; --len) {
    if (const std::string_view text = NamedReference(s.substr(0, len)); !text.empty()) {
      out.append(text);
      return len;
    }
  }
  return 0;
}

// `s` starts just after '&'. Appends the decoded reference and returns the
// bytes it took, or returns 0 when `s` does not begin a reference.
// Named references stand for no control that is not white space.
std::size_t DecodeReference(std::string_view s, std::string& out, bool replace_controls) {
  if (s.empty() || s[0] != '#') return DecodeNamed(s, out);
  const std::size_t used = DecodeNumeric(s.substr(1), out, replace_controls);
  return used == 0 ? 0 : used + 1;
}

}  // namespace

std::string_view NamedReference(std::string_view name) {
  if (name.empty() || static_cast<unsigned char>(name[0]) >= kRowsByFirstByte.size()) return {};
  const Rows rows = kRowsByFirstByte[static_cast<unsigned char>(name[0])];
  const auto* end = kNamedReferences + rows.end;
  const auto* it =
      std::lower_bound(kNamedReferences + rows.begin, end, name,
                       [](const NamedReferenceRow& r, std::string_view n) { return NameLess(r.name, n); });
  if (it == end || it->name.size() != name.size() || NameLess(name, it->name)) return {};
  return it->text;
}

void AppendHtmlDecoded(std::string_view text, std::string& out, bool replace_controls) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto* amp = static_cast<const char*>(std::memchr(text.data() + pos, '&', text.size() - pos));
    if (amp == nullptr) break;
    const auto at = static_cast<std::size_t>(amp - text.data());
    out.append(text, pos, at - pos);
    const std::size_t used = DecodeReference(text.substr(at + 1), out, replace_controls);
    if (used == 0) out.push_back('&');  // not a reference: ordinary text
    pos = at + 1 + used;
  }
  out.append(text, pos);
}

}  // namespace quillix::layout
