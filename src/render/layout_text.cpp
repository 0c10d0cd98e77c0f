#include "render/layout_text.h"

#include <re2/re2.h>

#include "base/utf8.h"

namespace quillix::render {

void replaceMatches(std::string& text, const re2::RE2& re, std::string_view rewrite) {
  re2::RE2::GlobalReplace(&text, re, re2::StringPiece(rewrite.data(), rewrite.size()));
}

void replaceLiteral(std::string& text, std::string_view from, std::string_view to) {
  std::size_t hit = text.find(from);
  if (hit == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (; hit != std::string::npos; hit = text.find(from, pos)) {
    out.append(text, pos, hit - pos).append(to);
    pos = hit + from.size();
  }
  out.append(text, pos);
  text.swap(out);
}

std::string trimEachLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  forEachLine(text, [&](std::string_view line) {
    if (!first) out.push_back('\n');
    first = false;
    out.append(utf8::TrimSpace(line));
  });
  return out;
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    if (d.size == 1) {
      utf8::Append(out, utf8::kReplacement);  // only ASCII is valid in one byte
    } else {
      out.append(text, i, d.size);
    }
    i += d.size;
  }
  return out;
}

}  // namespace quillix::render
