#include "render/layout_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/utf8.h"
#include "render/layout_utf8.h"

namespace quillix::render {
namespace {

// Bytes of valid UTF-8 from text[i] on.
std::size_t validPrefix(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xE1 && b <= 0xEC && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
               (p[i + 2] & 0xC0) == 0x80) {
      i += 3;  // every continuation pair after E1..EC is valid (Hangul mostly)
    } else {
      const utf8::Decoded d = utf8::DecodeAt(text, i);
      if (d.size == 1) break;  // only ASCII is valid in one byte
      i += d.size;
    }
  }
  return i;
}

// True when the character at text[i] (valid UTF-8) is one of `markers`,
// whose first encodings are given.
bool isMarkerAt(std::string_view text, std::size_t i, std::string_view markers,
                std::span<const std::string_view> encoded, std::size_t count) {
  const std::string_view rest = text.substr(i);
  if (count <= encoded.size())
    return std::any_of(encoded.begin(), encoded.end(),
                       [&](std::string_view m) { return rest.starts_with(m); });
  const std::string_view c = rest.substr(0, utf8::DecodeAt(rest, 0).size);
  for (std::size_t k = 0; k < markers.size();) {
    const utf8::Decoded d = utf8::DecodeAt(markers, k);
    if ((d.size == 1 && d.cp == utf8::kReplacement ? "\uFFFD" : markers.substr(k, d.size)) == c) return true;
    k += d.size;
  }
  return false;
}

}  // namespace

void replaceLiteral(std::string& text, std::string_view from, std::string_view to) {
  std::size_t hit = text.find(from);
  if (hit == std::string::npos) return;
  // The output never overtakes the input, so it is written over it.
  std::size_t write = hit;
  std::size_t pos = hit;
  for (; hit != std::string::npos; hit = text.find(from, pos)) {
    std::memmove(text.data() + write, text.data() + pos, hit - pos);
    write += hit - pos;
    std::memcpy(text.data() + write, to.data(), to.size());
    write += to.size();
    pos = hit + from.size();
  }
  std::memmove(text.data() + write, text.data() + pos, text.size() - pos);
  text.resize(write + text.size() - pos);
}

void trimEachLine(std::string& text) {
  // Lines only shrink, so they are moved down in place.
  std::size_t write = 0;
  std::size_t read = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', read);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    const std::string_view line = trimView(std::string_view(text).substr(read, end - read));
    const auto from = static_cast<std::size_t>(line.data() - text.data());
    if (from != write) std::memmove(text.data() + write, line.data(), line.size());
    write += line.size();
    if (nl == std::string::npos) break;
    text[write++] = '\n';
    read = nl + 1;
  }
  text.resize(write);
}

void makeValidUtf8(std::string& text, std::string& spare) {
  std::size_t i = validPrefix(text, 0);
  if (i == text.size()) return;
  std::string& out = spare;
  out.clear();
  out.reserve(text.size() + 16);
  std::size_t copied = 0;
  while (i < text.size()) {
    out.append(text, copied, i - copied);
    utf8::Append(out, utf8::kReplacement);
    copied = i + 1;
    i = validPrefix(text, copied);
  }
  out.append(text, copied);
  text.swap(out);
}

void breakBeforeMarkers(std::string& text, std::string_view markers, std::string& spare) {
  // In valid UTF-8 an encoded character can only occur where a character
  // starts, and none is the start of another: a marker is where its bytes
  // are, looked for only where one of the markers' first bytes occurs.
  std::array<std::string_view, 8> encoded;  // the first eight; further ones are compared by decoding
  std::size_t count = 0;
  std::string leads;
  for (std::size_t i = 0; i < markers.size();) {
    const utf8::Decoded d = utf8::DecodeAt(markers, i);
    const std::string_view m =
        d.size == 1 && d.cp == utf8::kReplacement ? "\uFFFD" : markers.substr(i, d.size);
    if (count < encoded.size()) encoded[count] = m;
    ++count;
    if (leads.find(m[0]) == std::string::npos) leads.push_back(m[0]);
    i += d.size;
  }
  std::string& out = spare;
  out.clear();
  std::size_t copied = 0;
  const auto visit = [&](std::size_t i) {
    if (i == 0 || text[i - 1] == '\n') return;
    if (!isMarkerAt(text, i, markers, std::span(encoded.data(), std::min(count, encoded.size())), count))
      return;
    if (copied == 0) out.reserve(text.size() + 32);
    out.append(text, copied, i - copied).push_back('\n');
    copied = i;
  };
  if (leads.size() <= ByteFinder::kMax) {
    ByteFinder finder(text, leads);
    for (std::size_t i = finder.next(0); i != std::string::npos; i = finder.next(i + 1)) visit(i);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (leads.find(text[i]) != std::string::npos) visit(i);
  }
  if (copied == 0) return;
  out.append(text, copied);
  text.swap(out);
}

std::string_view trimView(std::string_view text) {
  // Most lines neither start nor end with white space: look at the first
  // and the last code point before trimming the slow way.
  if (text.empty()) return text;
  std::size_t last = text.size() - 1;
  while (last > 0 && text.size() - last < 4 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
    --last;
  const utf8::Decoded first_cp = decodeFast(text, 0);
  const utf8::Decoded last_cp = decodeFast(text, last);
  if (last + last_cp.size != text.size()) return utf8::TrimSpace(text);
  // An invalid byte (U+FFFD in one byte) is left to the slow way.
  const auto blank = [](const utf8::Decoded& d) {
    return (d.size == 1 && d.cp >= 0x80) || isSpaceFast(d.cp);
  };
  if (!blank(first_cp) && !blank(last_cp)) return text;
  return utf8::TrimSpace(text);
}

}  // namespace quillix::render
