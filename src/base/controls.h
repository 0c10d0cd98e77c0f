// Control characters in text bound for a terminal: a dictionary file must
// not be able to move the cursor, set the window title, plant hyperlinks or
// write the clipboard through the text we print.
#pragma once

#include <string>
#include <string_view>

namespace quillix::controls {

// A control character that is not white space: U+0000..U+0008,
// U+000E..U+001F, U+007F, U+0080..U+0084 and U+0086..U+009F.
constexpr bool IsNonSpaceControl(char32_t cp) {
  return cp <= 0x08 || (cp >= 0x0E && cp <= 0x1F) || (cp >= 0x7F && cp <= 0x9F && cp != 0x85);
}

// Which of those ReplaceNonSpaceControls replaces.
enum class ControlSet {
  kAll,  // every control that is not white space
  kC1,   // only U+0080..U+009F (the two-byte ones)
};

// Replaces each such control of `text` by U+FFFD, one for one; every other
// byte, invalid UTF-8 included, stays. Goes through `spare` when something
// changes (its content is of no meaning afterwards).
void ReplaceNonSpaceControls(std::string& text, ControlSet set, std::string& spare);

// The white space that text bound for a terminal keeps.
enum class Keep {
  kNothing,         // one line: line feeds and tabs become U+FFFD too
  kLineFeed,        // lines: line feeds stay, tabs become U+FFFD
  kLineFeedAndTab,  // lines with their tabs
};

// Appends `text` with every control character (C0, DEL, C1) but the white
// space `keep` names, and every byte that is not valid UTF-8, written as
// U+FFFD.
void AppendTerminalSafe(std::string& out, std::string_view text, Keep keep = Keep::kLineFeed);

// AppendTerminalSafe into a new string.
std::string TerminalSafe(std::string_view text, Keep keep = Keep::kLineFeed);

}  // namespace quillix::controls
