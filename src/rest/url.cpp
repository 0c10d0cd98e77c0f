/*
 * Takes request URLs apart and puts paths together, purely on strings. Decoding and escaping work
 * byte by byte and know nothing of UTF-8. Parse cuts the query into pairs before it decodes them,
 * so an escaped '&' or '=' stays part of its key or value.
 */
#include "rest/url.h"

namespace quillix::rest {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Unreserved characters and the sub-delimiters that a path may carry as they are.
bool PathSafe(unsigned char c) {
  // Plain ASCII ranges, so the locale has no say. '%' is not in the list below: EscapePath expects
  // decoded text and would turn "%41" into "%2541".
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

// Keeps `out` either empty or in the form "/a/b" with no slash at the end. ".." cuts "/a/b" to
// "/a", and at the root it changes nothing.
void AppendSegment(std::string& out, std::string_view seg) {
  if (seg.empty() || seg == ".") return;
  if (seg == "..") {
    const std::size_t slash = out.rfind('/');
    out.resize(slash == std::string::npos ? 0 : slash);
    return;
  }
  out.push_back('/');
  out.append(seg);
}

}  // namespace

std::optional<std::string> Unescape(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      // Both digits must be there: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, 'A'.
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(plus_is_space && c == '+' ? ' ' : c);
    }
  }
  return out;
}

std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    // The cast keeps the index into kHex in range: byte 0xEC gives 14 and 12, "%EC", where a
    // signed char could be negative.
    const auto c = static_cast<unsigned char>(ch);
    if (PathSafe(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// "/a//b/../c/" becomes "/a/c/", and "/a/b/.." becomes "/a", without a slash because the input did
// not end in one.
std::string CleanPath(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 1);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    AppendSegment(out, path.substr(start, end - start));
    start = end + 1;
  }
  if (out.empty()) return "/";
  if (path.ends_with('/')) out.push_back('/');
  return out;
}

// "a=1&&b=x%2By+z&c" gives a = "1", b = "x+y z" and c = "". Only the first '=' splits, so "a=b=c"
// has the value "b=c".
QueryValues QueryValues::Parse(std::string_view raw) {
  QueryValues q;
  while (!raw.empty()) {
    const std::size_t amp = raw.find('&');
    const std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const std::size_t eq = pair.find('=');
    auto key = Unescape(pair.substr(0, eq), true);
    auto value = Unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (key && value) q.pairs_.emplace_back(std::move(*key), std::move(*value));
  }
  return q;
}

// The view points into this object and must not outlive it. An absent key and one with an empty
// value look the same to the caller.
std::string_view QueryValues::First(std::string_view key) const {
  for (const auto& [k, v] : pairs_)
    if (k == key) return v;
  return {};
}

}  // namespace quillix::rest
