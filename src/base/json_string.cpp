#include "base/json_string.h"

#include "base/utf8.h"

namespace quillix {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned v) {
  out.append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

// The escape for an ASCII byte, or nullptr when it is written as it is.
const char* AsciiEscape(unsigned char c, bool escape_html) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '<':
      return escape_html ? "\\u003c" : nullptr;
    case '>':
      return escape_html ? "\\u003e" : nullptr;
    case '&':
      return escape_html ? "\\u0026" : nullptr;
    default:
      return nullptr;
  }
}

// Whether an ASCII byte is written as it is (not a control, quote,
// backslash, nor with escape_html one of < > &).
struct PlainAscii {
  bool plain[2][128];
  constexpr PlainAscii() : plain{} {
    for (int html = 0; html < 2; ++html)
      for (unsigned c = 0x20; c < 0x80; ++c)
        plain[html][c] = c != '"' && c != '\\' && !(html && (c == '<' || c == '>' || c == '&'));
  }
};
constexpr PlainAscii kPlainAscii;

bool Continuation(std::string_view s, std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  if (i >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[i]);
  return c >= lo && c <= hi;
}

// The size of the well-formed UTF-8 sequence at s[i] (lead byte 0x80 or
// above) when it is written as it is, else 0: an invalid sequence or U+2028
// and U+2029, which are escaped.
std::size_t PlainSequence(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 0xC2 && c <= 0xDF) return Continuation(s, i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    if (!Continuation(s, i + 1, lo, hi) || !Continuation(s, i + 2)) return 0;
    if (c == 0xE2 && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return Continuation(s, i + 1, lo, hi) && Continuation(s, i + 2) && Continuation(s, i + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s, bool escape_html) {
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  const bool(&plain)[128] = kPlainAscii.plain[escape_html];
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of bytes written as they are go out in one append.
    std::size_t run = i;
    while (run < s.size()) {
      const auto c = static_cast<unsigned char>(s[run]);
      if (c < 0x80) {
        if (!plain[c]) break;
        ++run;
        continue;
      }
      const std::size_t n = PlainSequence(s, run);
      if (n == 0) break;
      run += n;
    }
    out.append(s.substr(i, run - i));
    if (run == s.size()) break;
    i = run;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (const char* esc = AsciiEscape(c, escape_html)) {
        out.append(esc);
      } else {
        AppendUnicodeEscape(out, c);
      }
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    if (d.size == 1 && d.cp == utf8::kReplacement) {
      out.append("\\ufffd");
    } else {
      AppendUnicodeEscape(out, d.cp);
    }
    i += d.size;
  }
  out.push_back('"');
}

}  // namespace quillix
