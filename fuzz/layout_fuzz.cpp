// Formats arbitrary bytes in both forms and aborts when a result breaks the
// documented shape of a formatted definition.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/layout.h"
#include "render/layout_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool colour : {false, true}) {
    const std::string out = quillix::render::formatDefinitionForOutput(text, colour);
    const std::string problem = quillix::render::layoutShapeViolation(out, colour);
    if (!problem.empty()) {
      std::fprintf(stderr, "shape broken (%s form): %s\n", colour ? "coloured" : "plain", problem.c_str());
      std::abort();
    }
  }
  return 0;
}
