// The documented shape of a formatted definition, as a check for the tests
// and the fuzzer.
#pragma once

#include <string>
#include <string_view>

namespace quillix::layout {

// Describes the first way in which `formatted` (the output of
// FormatDefinitionForOutput in the given form) breaks its shape, or returns
// the empty text when it has the shape: no tab, no two spaces in a row, no
// line with white space at either end, no blank line at either end, blank
// lines only single and only before a sub-entry heading, and lines of at
// most 92 code points unless they are one word. In the coloured form the
// colour sequences are left out where widths and headings are checked.
std::string LayoutShapeViolation(std::string_view formatted, bool colour);

}  // namespace quillix::layout
