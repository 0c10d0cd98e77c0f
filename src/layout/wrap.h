// Sentence breaking and word wrapping, shared by the layout and by
// WrapDefinitionText.
#pragma once

#include <string>
#include <string_view>

namespace quillix::layout {

// What WrapDefinitionText(text, width) gives for width >= 20. With `tidy`,
// runs of spaces and tabs inside each line are also reduced to one space,
// which is what the layout's next step would do to the wrapped lines (they
// are already trimmed and not empty, so that step's trimming has nothing
// left to remove). With `item_lines` (for valid UTF-8 only), every item
// marker that does not start a line is first put on a new line, as
// BreakBeforeMarkers(text, kItemMarkers) does. The result replaces the
// content of `out`, which must not hold `text`.
void WrapText(std::string_view text, int width, bool tidy, bool item_lines, std::string& out);

}  // namespace quillix::layout
