// UTF-8 helpers. Invalid bytes decode as U+FFFD one byte at a time, the
// rule used wherever the program counts or walks code points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillix::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t cp;       // kReplacement for an invalid byte
  std::size_t size;  // bytes consumed, at least 1 (0 only at end of input)
};

// Decodes the code point starting at s[i]. Overlong forms, surrogates and
// values above U+10FFFF are invalid.
Decoded DecodeAt(std::string_view s, std::size_t i);

// Appends the UTF-8 form of cp (U+FFFD for surrogates and out-of-range values).
void Append(std::string& out, char32_t cp);

// The end of the valid UTF-8 that starts at text[i]: text.size() when the
// rest of text is valid.
std::size_t ValidPrefix(std::string_view text, std::size_t i);

// Replaces each byte that is not part of valid UTF-8 by U+FFFD; `spare` is a
// buffer the caller keeps for reuse.
void MakeValid(std::string& text, std::string& spare);

// Number of code points, invalid bytes counting one each.
std::size_t CountCodePoints(std::string_view s);

// Terminal columns of a code point: 2 for wide (East Asian) characters, 0
// for combining marks and controls, 1 otherwise.
int Columns(char32_t cp);

// Terminal columns of a text (invalid bytes one each).
std::size_t Columns(std::string_view s);

// The longest prefix of `s` (whole code points) that takes at most `columns`.
std::string_view PrefixOfColumns(std::string_view s, std::size_t columns);

// Unicode white space: \t \n \v \f \r, space, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsSpace(char32_t cp);

// Removes Unicode white space at both ends.
std::string_view TrimSpace(std::string_view s);

// Unicode NFC (canonical composition); nothing when s is not valid UTF-8.
std::optional<std::string> Nfc(std::string_view s);

// Lower-cases each code point (Unicode simple lower-case mapping); invalid
// bytes become U+FFFD.
std::string ToLower(std::string_view s);

}  // namespace quillix::utf8
