#include "layout/tags.h"

#include "layout/bytes.h"
#include "layout/colours.h"
#include "layout/match.h"

namespace quillix::layout {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsLower(char c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

// What replaces `tag` (from a '<' to the next '>', with no '<' between);
// `keep` tells that no pattern matches it. kLineBreakTag takes "<br", blanks,
// an optional '/' and the '>'; the bold patterns any tag that begins "<b" and
// the closing tag "</b>"; kAnyTag any tag with something inside.
std::string_view replacement(std::string_view tag, bool colour, bool& keep) {
  keep = false;
  if (tag.size() >= 4 && IsLower(tag[1], 'b') && IsLower(tag[2], 'r')) {
    std::size_t j = 3;
    while (IsPatternSpace(tag[j])) ++j;
    if (tag[j] == '/') ++j;
    if (j == tag.size() - 1) return "\n";
  }
  if (colour && IsLower(tag[1], 'b')) return kBoldOpenMarker;
  if (colour && tag.size() == 4 && tag[1] == '/' && IsLower(tag[2], 'b')) return kBoldCloseMarker;
  keep = tag.size() == 2;  // "<>" is no tag
  return {};
}

// The single pass: false (and `spare` of no meaning) when some '<' is
// followed by another before the next '>'.
bool ReplaceSimpleTags(const std::string& s, bool colour, std::string& spare) {
  spare.clear();
  spare.reserve(s.size() + s.size() / 4);
  std::size_t open = npos;  // the '<' waiting for its '>'
  std::size_t copied = 0;
  bool simple = true;
  static constexpr ByteSet kAngles("<>");
  kAngles.ForEach(s, [&](std::size_t i) {
    if (!simple) return;
    if (s[i] == '<') {
      simple = open == npos;
      open = i;
      return;
    }
    if (open == npos) return;  // a '>' outside any tag
    bool keep = false;
    const std::string_view text = replacement(std::string_view(s).substr(open, i + 1 - open), colour, keep);
    if (!keep) {
      spare.append(s, copied, open - copied).append(text);
      copied = i + 1;
    }
    open = npos;
  });
  if (!simple) return false;
  spare.append(s, copied);
  return true;
}

}  // namespace

// When every '<' is followed by a '>' before any other '<', each tag is the
// text from a '<' to the next '>' and holds no other '<': each of the three
// patterns can match only such a whole tag (kLineBreakTag ends at the first
// '>' after blanks and a '/', kBoldOpenTag and kAnyTag at the first '>',
// kBoldCloseTag is "</b>"), and no replacement holds a '<' or '>'. So the
// passes treat every tag on its own, and one pass that gives each tag what
// the first pattern to match it gives is the same. Otherwise the three
// passes run.
void ReplaceTags(std::string& s, bool colour, std::string& spare) {
  if (s.find('<') == npos) return;
  if (ReplaceSimpleTags(s, colour, spare)) {
    s.swap(spare);
    return;
  }
  ReplacePattern(s, Pattern::kLineBreakTag, "\n", spare);
  if (colour) ReplaceBoldTags(s, kBoldOpenMarker, kBoldCloseMarker, spare);
  ReplacePattern(s, Pattern::kAnyTag, "", spare);
}

}  // namespace quillix::layout
