/*
 * Parses integers and booleans, and turns arbitrary bytes or errno values into text fit for a
 * message. Both integer parsers take the sign off first, let Magnitude read the bare digits as
 * unsigned, and put the sign back with Signed; the limit they pass to Magnitude keeps the result
 * within 64 signed bits. Quote walks its input with utf8::DecodeAt and escapes what cannot be
 * shown, and QuoteCut chooses how much of a text to hand to Quote.
 */
#include "base/strconv.h"

#include <utf8proc.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

#include "base/utf8.h"

namespace quillix {

namespace {

// The magnitude of the digits of `s` in `base`, up to `limit`.
std::expected<std::uint64_t, ParseIntError> Magnitude(std::string_view s, int base, std::uint64_t limit) {
  if (s.empty()) return std::unexpected(ParseIntError::kSyntax);
  std::uint64_t v = 0;
  // For an unsigned target from_chars takes no minus, so a second sign as in "+-5" is refused
  // here. On overflow it still moves `end` past all the digits, which lets the next check see what
  // follows them.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // A sign or anything else that is not a digit is a syntax error, also
  // after digits that overflow.
  if (end != s.data() + s.size() || ec == std::errc::invalid_argument)
    return std::unexpected(ParseIntError::kSyntax);
  if (ec == std::errc::result_out_of_range || v > limit) return std::unexpected(ParseIntError::kRange);
  return v;
}

std::int64_t Signed(std::uint64_t magnitude, bool negative) {
  // Negating while unsigned is what makes the lowest value work: magnitude 2^63 gives 0 - 2^63 =
  // 2^63 modulo 2^64, which converts to the int64 minimum. Negating after the cast would overflow.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Takes a leading sign off `s`; whether it was a minus.
bool TakeSign(std::string_view& s) {
  if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
  const bool negative = s[0] == '-';
  s.remove_prefix(1);
  return negative;
}

constexpr std::uint64_t kMaxMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace

std::expected<std::int64_t, ParseIntError> ParseInt(std::string_view s) {
  const bool negative = TakeSign(s);
  int base = 10;
  // A lone "0" is too short for this branch and stays decimal. "0x" leaves no digits, and "08"
  // leaves an 8 in base 8; both end as syntax errors.
  if (s.size() >= 2 && s[0] == '0') {
    const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
    if (p == 'x')
      base = 16, s.remove_prefix(2);
    else if (p == 'o')
      base = 8, s.remove_prefix(2);
    else if (p == 'b')
      base = 2, s.remove_prefix(2);
    else
      base = 8, s.remove_prefix(1);
  }
  // The negative side reaches one further: 9223372036854775808 is out of range alone but accepted
  // after a minus.
  auto v = Magnitude(s, base, kMaxMagnitude + (negative ? 1 : 0));
  if (!v) return std::unexpected(v.error());
  return Signed(*v, negative);
}

std::optional<std::int64_t> ParseDecimal(std::string_view s) {
  const bool negative = TakeSign(s);
  auto v = Magnitude(s, 10, kMaxMagnitude + (negative ? 1 : 0));
  if (!v) return std::nullopt;
  return Signed(*v, negative);
}

std::optional<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

std::string_view ParseIntErrorText(ParseIntError e) {
  return e == ParseIntError::kRange ? "value out of range" : "parse error";
}

namespace {

bool IsPrintable(char32_t cp) {
  // The plain space is in category ZS like the other spaces, so it has to be let through before
  // the switch; U+00A0 is not printable here.
  if (cp == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return false;
    default:
      return true;
  }
}

void AppendHex(std::string& out, const char* prefix, std::uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  // Highest digit first, padded with zeros to `digits`: 0xa0 with 4 digits gives "00a0".
  for (int i = digits - 1; i >= 0; --i) out.push_back(kHex[(v >> (4 * i)) & 0xF]);
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    const char32_t cp = d.cp;
    // The size tells a bad byte from a genuine U+FFFD in the input, which takes three bytes and is
    // copied as it is.
    if (d.size == 1 && cp == utf8::kReplacement) {
      AppendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
    } else if (cp == '"' || cp == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (IsPrintable(cp)) {
      out.append(s.substr(i, d.size));
    } else {
      switch (cp) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (cp < 0x80)
            AppendHex(out, "\\x", cp, 2);
          else if (cp < 0x10000)
            AppendHex(out, "\\u", cp, 4);
          else
            AppendHex(out, "\\U", cp, 8);
      }
    }
    i += d.size;
  }
  out.push_back('"');
  return out;
}

std::string QuoteCut(std::string_view s, std::size_t max_chars) {
  std::size_t end = 0;
  // Steps by whole decoded characters, so the cut never splits a valid one. With max_chars 3,
  // "abcdef" becomes "abc" in quotes followed by "... (6 bytes)"; a text of exactly three
  // characters is quoted whole.
  for (std::size_t n = 0; end < s.size() && n < max_chars; ++n) end += utf8::DecodeAt(s, end).size;
  if (end == s.size()) return Quote(s);
  return Quote(s.substr(0, end)) + "... (" + std::to_string(s.size()) + " bytes)";
}

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  // Only the first letter changes, so the text can follow a prefix such as "getwd: ".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace quillix
