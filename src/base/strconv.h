// Text forms of values: integer and boolean parsing, quoting, errno texts.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillix {

enum class ParseIntError { kSyntax, kRange };

// A signed 64-bit integer: decimal, or with a 0x, 0o or 0b prefix (either
// case); a leading 0 alone means octal ("010" is 8). An optional sign.
std::expected<std::int64_t, ParseIntError> ParseInt(std::string_view s);

// A base-10 integer: an optional sign, then decimal digits only, in the
// signed 64-bit range. Nothing otherwise.
std::optional<std::int64_t> ParseDecimal(std::string_view s);

// 1, t, T, TRUE, true, True or 0, f, F, FALSE, false, False; nothing for
// anything else.
std::optional<bool> ParseBool(std::string_view s);

// "parse error" or "value out of range".
std::string_view ParseIntErrorText(ParseIntError e);

// s in double quotes with backslash escapes for quotes, backslashes, control
// and other non-printable characters; invalid UTF-8 bytes as \xNN.
std::string Quote(std::string_view s);

// Quote of at most the first `max_chars` characters of s; a longer s ends
// in "..." and its size in bytes, so that a line naming it stays short.
std::string QuoteCut(std::string_view s, std::size_t max_chars = 64);

// The lower-case system text of an errno value, e.g. "no such file or directory".
std::string ErrnoText(int err);

}  // namespace quillix
