/*
 * Reads 64-bit integers from text and turns strings and errno values into text fit for messages.
 * ParseInt takes off the sign, then the base prefix, and folds the remaining digits from left to
 * right; its two kinds of failure are worded by ParseIntErrorText. Quote walks its input with
 * utf8::DecodeAt and, for each code point, either copies the bytes or writes an escape, with
 * IsPrintable and AppendHex helping it to choose and to write.
 */
#include "base/strconv.h"

#include <utf8proc.h>

#include <cctype>
#include <cstring>
#include <limits>

#include "base/utf8.h"

namespace quillix {

std::expected<std::int64_t, ParseIntError> ParseInt(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  // A lone "0" is too short for this branch and is read as decimal. "08" becomes octal "8" and
  // fails as syntax, since 8 is not below the base.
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
  // Nothing is left for "", "-" or a bare prefix such as "0x".
  if (s.empty()) return std::unexpected(ParseIntError::kSyntax);
  // Accumulate the magnitude as unsigned so INT64_MIN stays representable.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63
                                       : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t v = 0;
  // Overflow is noted while the loop goes on, so a number that is both too long and malformed
  // reports kSyntax rather than kRange.
  bool overflow = false;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'z')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::unexpected(ParseIntError::kSyntax);
    if (d >= base) return std::unexpected(ParseIntError::kSyntax);
    // Tested before multiplying, so v cannot wrap. For the positive limit 9223372036854775807 and
    // v = 922337203685477580, a next digit 7 still fits, while 8 lowers the quotient to
    // 922337203685477579 and sets overflow.
    if (!overflow && v > (limit - d) / base) overflow = true;
    if (!overflow) v = v * base + d;
  }
  if (overflow) return std::unexpected(ParseIntError::kRange);
  // The magnitude 2^63 has no positive int64_t form to negate, so it is mapped straight to the
  // minimum.
  if (negative)
    return v == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(v);
  return static_cast<std::int64_t>(v);
}

std::string_view ParseIntErrorText(ParseIntError e) {
  return e == ParseIntError::kRange ? "value out of range" : "parse error";
}

namespace {

bool IsPrintable(char32_t cp) {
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
    // A real U+FFFD in the input has size 3, so size 1 marks an invalid byte. The escape is made
    // from s[i], because cp no longer holds the byte's value.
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

std::string ErrnoText(int err) {
  // Copied into a string at once, as strerror may reuse its buffer on a later call.
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace quillix
