#include "layout/sub_entries.h"

#include "layout/bytes.h"
#include "layout/match.h"

namespace quillix::layout {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kSmallSquare = "\u25AB";

}  // namespace

// Both steps in one pass over the squares: a square starts a match when a
// heading follows it after \s blanks and it does not lie inside the last
// match (the pattern goes on after its matches); every other square is left
// to the second step. Neither step makes a new square.
void BreakAtSquares(std::string& s, std::string& spare) {
  std::size_t square = s.find(kSmallSquare);
  if (square == npos) return;
  const bool headings = MayHoldHeading(s);
  HeadingFinder finder(s);
  spare.clear();
  spare.reserve(s.size());
  std::size_t copied = 0;
  std::size_t resume = 0;  // where the last match ended
  for (; square != npos; square = s.find(kSmallSquare, square + kSmallSquare.size())) {
    spare.append(s, copied, square - copied).push_back('\n');
    copied = square + kSmallSquare.size();
    if (!headings || square < resume) continue;
    std::size_t start = copied;
    while (start < s.size() && IsPatternSpace(s[start])) ++start;
    if (const Heading h = finder.At(start); h.end != npos) {
      copied = start;
      resume = h.end;
    }
  }
  spare.append(s, copied);
  s.swap(spare);
}

}  // namespace quillix::layout
