// Formats arbitrary bytes in both forms and aborts when a result breaks the
// documented shape of a formatted definition, or when a hand-written pattern
// scanner and RE2 disagree on the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "layout/layout.h"
#include "support/layout/patterns.h"
#include "support/layout/shape.h"

namespace {

void FailIf(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s\n", problem.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int p = 0; p < quillix::layout::kPatternCount; ++p)
    FailIf(quillix::layout::ScannerMismatch(static_cast<quillix::layout::Pattern>(p), text));
  FailIf(quillix::layout::BoldTagsMismatch(text));
  for (const bool colour : {false, true}) {
    const std::string out = quillix::layout::FormatDefinitionForOutput(text, colour);
    const std::string problem = quillix::layout::LayoutShapeViolation(out, colour);
    FailIf(problem.empty() ? problem : (colour ? "coloured form: " : "plain form: ") + problem);
  }
  return 0;
}
