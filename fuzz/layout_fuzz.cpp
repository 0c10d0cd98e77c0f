// Formats arbitrary bytes in both forms and aborts when a result breaks the
// documented shape of a formatted definition, or when a hand-written pattern
// scanner and RE2 disagree on the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/layout.h"
#include "render/layout_patterns.h"
#include "render/layout_shape.h"

namespace {

void failIf(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s\n", problem.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int p = 0; p < quillix::render::kPatternCount; ++p)
    failIf(quillix::render::scannerMismatch(static_cast<quillix::render::Pattern>(p), text));
  failIf(quillix::render::boldTagsMismatch(text));
  for (const bool colour : {false, true}) {
    const std::string out = quillix::render::formatDefinitionForOutput(text, colour);
    const std::string problem = quillix::render::layoutShapeViolation(out, colour);
    failIf(problem.empty() ? problem : (colour ? "coloured form: " : "plain form: ") + problem);
  }
  return 0;
}
