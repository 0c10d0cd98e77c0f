#include "lookup/words.h"

#include <utf8proc.h>

#include <algorithm>

#include "base/utf8.h"

namespace quillix::lookup {

namespace {

enum class Class { kOther, kLetter, kDigit, kJoiner, kSpace, kInvalid };

bool IsHangul(char32_t cp) {
  return (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) ||
         (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xD7B0 && cp <= 0xD7FF);
}

Class Classify(std::string_view s, const utf8::Decoded& d, std::size_t i) {
  const char32_t cp = d.cp;
  if (cp < 0x80) {
    if ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') return Class::kLetter;
    if (cp >= '0' && cp <= '9') return Class::kDigit;
    if (cp == '\'' || cp == '-') return Class::kJoiner;
    if (cp == ' ' || (cp >= '\t' && cp <= '\r')) return Class::kSpace;
    return Class::kOther;
  }
  if (cp == utf8::kReplacement && d.size == 1 && static_cast<unsigned char>(s[i]) != 0xEF)
    return Class::kInvalid;
  if (cp == 0x2019 || cp == 0x2010 || cp == 0x2011) return Class::kJoiner;  // ’ ‐ ‑
  if (utf8::IsSpace(cp)) return Class::kSpace;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return Class::kLetter;
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return Class::kDigit;
    default:
      return Class::kOther;
  }
}

bool IsAsciiAlpha(char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((s[i] | 0x20) != prefix[i]) return false;
  return true;
}

// The end of markup that starts at text[i] ('<' or '&'), or i when there is none.
std::size_t MarkupEnd(std::string_view text, std::size_t i) {
  constexpr std::size_t kLongestTag = 1024;
  if (text[i] == '<') {
    if (i + 1 >= text.size()) return i;
    const char c = text[i + 1];
    if (!IsAsciiAlpha(c) && c != '/' && c != '!' && c != '?') return i;
    const std::size_t gt = text.substr(i, kLongestTag).find('>');
    return gt == std::string_view::npos ? i : i + gt + 1;
  }
  // &name; &#123; &#x1F600;
  std::size_t j = i + 1;
  const bool numeric = j < text.size() && text[j] == '#';
  const bool hex = numeric && j + 1 < text.size() && (text[j + 1] | 0x20) == 'x';
  j += numeric + hex;
  const std::size_t first = j;
  while (j < text.size() && j - first < 32 &&
         (numeric ? (hex ? std::isxdigit(static_cast<unsigned char>(text[j])) != 0
                         : text[j] >= '0' && text[j] <= '9')
                  : IsAsciiAlpha(text[j])))
    ++j;
  return j > first && j < text.size() && text[j] == ';' ? j + 1 : i;
}

// A web address at a word's start runs to the next white space.
std::size_t AddressEnd(std::string_view text, std::size_t i) {
  const std::string_view rest = text.substr(i);
  if (!StartsWithNoCase(rest, "http://") && !StartsWithNoCase(rest, "https://") &&
      !StartsWithNoCase(rest, "www."))
    return i;
  while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
  return i;
}

}  // namespace

TextWords SplitWords(std::string_view text) {
  TextWords out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '<' || c == '&') {
      if (const std::size_t end = MarkupEnd(text, i); end != i) {
        i = end;
        continue;
      }
    }
    if ((c | 0x20) == 'h' || (c | 0x20) == 'w') {
      if (const std::size_t end = AddressEnd(text, i); end != i) {
        i = end;
        continue;
      }
    }
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    const Class cls = Classify(text, d, i);
    if (cls == Class::kInvalid) ++out.invalid_bytes;
    if (cls != Class::kLetter && cls != Class::kDigit) {
      i += d.size;
      continue;
    }
    // A run of letters and digits, joiners kept between two letters; then
    // cut where the script changes between Hangul and the rest.
    const std::size_t start = i;
    bool digits = false;
    std::vector<std::size_t> cuts;  // where the script changes
    bool last_hangul = IsHangul(d.cp);
    std::size_t j = i;
    while (j < text.size()) {
      const utf8::Decoded e = utf8::DecodeAt(text, j);
      Class k = Classify(text, e, j);
      if (k == Class::kJoiner) {
        // kept only between two letters
        const bool after_letter = j > start && !digits;
        const std::size_t next = j + e.size;
        if (!after_letter || next >= text.size()) break;
        const utf8::Decoded f = utf8::DecodeAt(text, next);
        if (Classify(text, f, next) != Class::kLetter || IsHangul(f.cp) != last_hangul) break;
        j = next + f.size;
        continue;
      }
      if (k == Class::kDigit) {
        digits = true;
      } else if (k != Class::kLetter) {
        break;
      } else if (IsHangul(e.cp) != last_hangul) {
        cuts.push_back(j);
        last_hangul = !last_hangul;
      }
      j += e.size;
    }
    i = j;
    if (digits) continue;  // a number, or a word glued to one: out
    cuts.push_back(j);
    std::size_t from = start;
    for (const std::size_t to : cuts) {
      if (to - from > kMaxWordBytes)
        ++out.long_words;
      else
        out.words.push_back(text.substr(from, to - from));
      from = to;
    }
  }
  return out;
}

namespace {

// Whether text[i] starts a letter or a digit (part of a run that is cut
// only between words).
bool InRun(std::string_view text, std::size_t i, std::size_t* size) {
  const utf8::Decoded d = utf8::DecodeAt(text, i);
  *size = d.size;
  const Class c = Classify(text, d, i);
  return c == Class::kLetter || c == Class::kDigit;
}

// The length of the incomplete UTF-8 sequence at the end of `text` (0 when
// the text ends on a whole character or an invalid byte).
std::size_t IncompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const auto b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool LineCutter::Next(bool at_end, std::string_view& line) {
  std::string_view rest = std::string_view(pending_).substr(start_);
  if (dropping_) {
    std::size_t i = 0, size = 0;
    while (i < rest.size()) {
      // wait for the rest of a character cut by the read
      if (!at_end && IncompleteTail(rest) == rest.size() - i) break;
      if (!InRun(rest, i, &size)) {
        dropping_ = false;
        break;
      }
      i += size;
    }
    start_ += i;
    rest.remove_prefix(i);
    if (dropping_) return false;
  }
  const std::string_view window = rest.substr(0, kMaxLineBytes);
  if (const std::size_t nl = window.find('\n'); nl != std::string_view::npos) {
    line = window.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start_ += nl + 1;
    return true;
  }
  if (rest.size() > kMaxLineBytes) {
    // No line end within reach: cut after white space, else after a
    // character that is not part of a word.
    const std::size_t space = window.find_last_of(" \t");
    if (space != std::string_view::npos && space > 0) {
      line = window.substr(0, space);
      start_ += space + 1;
      return true;
    }
    std::size_t cut = 0, i = 0, size = 0;
    while (i < window.size()) {
      const bool run = InRun(rest, i, &size);
      if (i + size > window.size()) break;
      i += size;
      if (!run) cut = i;
    }
    if (cut > 0) {
      line = window.substr(0, cut);
      start_ += cut;
      return true;
    }
    dropping_ = true;
    ++dropped_runs_;
    return Next(at_end, line);
  }
  if (at_end && !rest.empty()) {
    line = rest;
    if (line.ends_with('\r')) line.remove_suffix(1);
    start_ = pending_.size();
    return true;
  }
  return false;
}

void LineCutter::Compact() {
  pending_.erase(0, start_);
  start_ = 0;
}

}  // namespace quillix::lookup
