// Formats arbitrary bytes in both forms and aborts when a result breaks the
// documented shape of a formatted definition, when a hand-written pattern
// scanner and RE2 disagree on the input, or when the form for a terminal
// (control characters replaced) lays the text out differently or lets a
// control character through.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/controls.h"
#include "base/utf8.h"
#include "layout/layout.h"
#include "support/layout/patterns.h"
#include "support/layout/shape.h"

namespace {

void FailIf(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s\n", problem.c_str());
  std::abort();
}

// `text` (valid UTF-8) with every control that is not white space as U+FFFD.
std::string ControlsReplaced(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = quillix::utf8::DecodeAt(text, i);
    if (quillix::controls::IsNonSpaceControl(d.cp)) {
      out += "\uFFFD";
    } else {
      out.append(text.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

// Replacing controls changes no layout: the plain form for a terminal is the
// plain form with its controls replaced. The coloured one holds no control
// but the escape characters of its colour sequences.
std::string TerminalFormProblem(std::string_view text) {
  using quillix::layout::FormatDefinition;
  const std::string plain = FormatDefinition(text, {.colour = false});
  if (FormatDefinition(text, {.colour = false, .replace_controls = true}) != ControlsReplaced(plain))
    return "plain form for a terminal differs from the plain form with its controls replaced";
  std::string coloured = FormatDefinition(text, {.colour = true, .replace_controls = true});
  for (const std::string_view seq : {"\x1b[1;95m", "\x1b[1;96m", "\x1b[0m"})
    for (std::size_t p; (p = coloured.find(seq)) != std::string::npos;) coloured.erase(p, seq.size());
  if (ControlsReplaced(coloured) != coloured) return "coloured form for a terminal holds a control character";
  return {};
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
  FailIf(TerminalFormProblem(text));
  return 0;
}
