#include "layout/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/utf8.h"
#include "layout/decode.h"

namespace quillix::layout {
namespace {

bool IsAsciiSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// Apart from the ASCII blanks, every white space character begins with one
// of these bytes: C2 (U+0085, U+00A0), E1 (U+1680), E2 (U+2000..U+205F) or
// E3 (U+3000). Any other byte begins a character that is not blank, or is
// invalid, which trimming treats as not blank either.
bool MayBeginSpace(unsigned char b) { return b == 0xC2 || (b >= 0xE1 && b <= 0xE3); }

// Bytes of white space at the start of `text`, as utf8::TrimSpace counts
// them.
std::size_t LeadingSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!IsAsciiSpace(b)) break;
      ++i;
      continue;
    }
    if (!MayBeginSpace(b)) break;
    const utf8::Decoded d = DecodeFast(text, i);
    if (d.size == 1 || !IsSpaceFast(d.cp)) break;  // one byte from 0x80 up is invalid
    i += d.size;
  }
  return i;
}

// Where the white space at the end of text[begin..] starts, as
// utf8::TrimSpace finds it: the last code point is read from the nearest
// byte, at most three back and not before `begin`, that is not a
// continuation byte.
std::size_t TrailingSpaceStart(std::string_view text, std::size_t begin) {
  std::size_t end = text.size();
  while (end > begin) {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) {  // an ASCII byte is always a code point of its own
      if (!IsAsciiSpace(b)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    if (!MayBeginSpace(static_cast<unsigned char>(text[start]))) break;
    const utf8::Decoded d = DecodeFast(text, start);
    if (start + d.size != end || d.size == 1 || !IsSpaceFast(d.cp)) break;
    end = start;
  }
  return end;
}

// True when the character at text[i] (valid UTF-8) is one of `markers`,
// whose first encodings are given.
bool IsMarkerAt(std::string_view text, std::size_t i, std::string_view markers,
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

void ReplaceLiteral(std::string& text, std::string_view from, std::string_view to) {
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

void TrimEachLine(std::string& text) {
  // Lines only shrink, so they are moved down in place.
  std::size_t write = 0;
  std::size_t read = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', read);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    const std::string_view line = TrimView(std::string_view(text).substr(read, end - read));
    const auto from = static_cast<std::size_t>(line.data() - text.data());
    if (from != write) std::memmove(text.data() + write, line.data(), line.size());
    write += line.size();
    if (nl == std::string::npos) break;
    text[write++] = '\n';
    read = nl + 1;
  }
  text.resize(write);
}

void BreakBeforeMarkers(std::string& text, std::string_view markers, std::string& spare) {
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
    if (!IsMarkerAt(text, i, markers, std::span(encoded.data(), std::min(count, encoded.size())), count))
      return;
    if (copied == 0) out.reserve(text.size() + 32);
    out.append(text, copied, i - copied).push_back('\n');
    copied = i;
  };
  if (leads.size() <= ByteFinder::kMax) {
    ByteFinder finder(text, leads);
    for (std::size_t i = finder.Next(0); i != std::string::npos; i = finder.Next(i + 1)) visit(i);
  } else {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (leads.find(text[i]) != std::string::npos) visit(i);
  }
  if (copied == 0) return;
  out.append(text, copied);
  text.swap(out);
}

std::string_view TrimView(std::string_view text) {
  const std::size_t begin = LeadingSpace(text);
  return text.substr(begin, TrailingSpaceStart(text, begin) - begin);
}

}  // namespace quillix::layout
