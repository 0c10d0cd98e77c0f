/*
 * Replaces control characters in text by U+FFFD, in two ways. ReplaceNonSpaceControls edits a
 * string in place by scanning bytes, and leaves white space and invalid UTF-8 as they are.
 * AppendTerminalSafe decodes the text instead, so it can also replace invalid bytes and the white
 * space its caller does not keep. Both copy the unchanged stretches between replacements in one
 * piece.
 */
#include "base/controls.h"

#include "base/utf8.h"

namespace quillix::controls {

namespace {

constexpr std::string_view kReplacementText = "\uFFFD";
constexpr std::size_t npos = std::string_view::npos;

struct Found {
  std::size_t pos = npos;
  std::size_t size = 0;
};

// The next control of the set at or after `from`. Bytes are enough: a C0
// control or DEL is one byte that no UTF-8 sequence holds, and a C1 control
// is 0xC2 followed by 0x80..0x9F, where 0xC2 never continues a sequence.
Found FindControl(std::string_view s, std::size_t from, ControlSet set) {
  const bool c0 = set == ControlSet::kAll;
  for (std::size_t i = from; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b != 0x7F && b != 0xC2) continue;
    if (b == 0xC2) {
      if (i + 1 < s.size()) {
        const auto next = static_cast<unsigned char>(s[i + 1]);
        // U+0085 is a line break, hence white space, and stays. A 0xC2 followed by anything else
        // is passed over, cut off at the end or not.
        if (next >= 0x80 && next <= 0x9F && next != 0x85) return {i, 2};
      }
      continue;
    }
    if (c0 && IsNonSpaceControl(b)) return {i, 1};
  }
  return {};
}

}  // namespace

void ReplaceNonSpaceControls(std::string& text, ControlSet set, std::string& spare) {
  Found f = FindControl(text, 0, set);
  if (f.pos == npos) return;
  spare.clear();
  spare.reserve(text.size() + 16);
  std::size_t copied = 0;
  // `copied` is the end of the input dealt with so far, and the search resumes there. For "a",
  // 0x1B, "[b" the pieces are "a", U+FFFD and "[b".
  for (; f.pos != npos; f = FindControl(text, copied, set)) {
    spare.append(text, copied, f.pos - copied).append(kReplacementText);
    copied = f.pos + f.size;
  }
  spare.append(text, copied);
  text.swap(spare);
}

void AppendTerminalSafe(std::string& out, std::string_view text, Keep keep) {
  const bool keep_lf = keep != Keep::kNothing;
  const bool keep_tab = keep == Keep::kLineFeedAndTab;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    // The size tells a failed decode from a U+FFFD that really stands in the text, which takes
    // three bytes and is copied unchanged.
    const bool invalid = d.cp == utf8::kReplacement && d.size == 1;
    const bool kept = (d.cp == '\n' && keep_lf) || (d.cp == '\t' && keep_tab);
    if (invalid || (!kept && (d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F)))) {
      out.append(text.substr(copied, i - copied)).append(kReplacementText);
      copied = i + d.size;
    }
    i += d.size;
  }
  out.append(text.substr(copied));
}

std::string TerminalSafe(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  AppendTerminalSafe(out, text, keep);
  return out;
}

}  // namespace quillix::controls
