// The twelve layout patterns as RE2 regular expressions: the definition that
// the hand-written scanners of layout/match.h follow. The tests and the
// fuzzer compare the scanners with these; the layout itself does not use
// them (a scanner costs a fraction of an RE2 call per match).
#pragma once

#include <string>
#include <string_view>

#include "layout/match.h"

namespace re2 {
class RE2;
}

namespace quillix::layout {

// The compiled pattern (built on first use, then shared read-only).
const re2::RE2& PatternRe(Pattern pattern);

// Replaces every match in `text` with the scanner and with RE2, using a
// rewrite that shows the match and each capture group, and describes the
// difference; empty when both agree. The patterns after kCdataEnd are
// compared on `text` made valid UTF-8 (the only text they get). For the
// patterns that the layout also applies in fused passes (kSquareSubEntry,
// kSubEntryHead) the fused pass is compared too (see SquaresMismatch,
// HeadingsMismatch).
std::string ScannerMismatch(Pattern pattern, std::string_view text);

// Compares BreakAtSquares with kSquareSubEntry and then the replacement of
// every other ▫, done with RE2, on `text` made valid UTF-8.
std::string SquaresMismatch(std::string_view text);

// The same for ReplaceBoldTags against the two bold patterns applied one
// after the other, and for ReplaceTags, in both forms, against the tag
// patterns applied in turn.
std::string BoldTagsMismatch(std::string_view text);

// The same for FinishHeadings, in both forms, against the steps it stands
// for done one after the other with RE2, on `text` made valid UTF-8 and
// without leading line feeds (as wrapped text is).
std::string HeadingsMismatch(std::string_view text);

}  // namespace quillix::layout
