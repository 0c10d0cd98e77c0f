// The definition-text engine: cleaning and layout of lightly marked-up
// definition text. This is its one public header; the other headers of the
// folder are its parts (and the tests').
#pragma once

#include <string>
#include <string_view>

namespace quillix::layout {

// How a definition is formatted.
struct FormatOptions {
  // The coloured form: bold spans and sub-entry headings marked, which also
  // changes where lines wrap and where blank lines go.
  bool colour = false;
  // Coloured form only: write its colour sequences. Without them the text
  // keeps the coloured form's layout (for NO_COLOR).
  bool colour_sequences = true;
  // Replace every control character that is not white space by U+FFFD,
  // also one that a character reference stands for (text bound for a
  // terminal). One code point for one, so the layout stays as it is.
  bool replace_controls = false;
};

std::string FormatDefinition(std::string_view text, const FormatOptions& options);

// Plain form (colour=false) or coloured form with ANSI sequences (colour=true).
inline std::string FormatDefinitionForOutput(std::string_view text, bool colour) {
  return FormatDefinition(text, {.colour = colour});
}

}  // namespace quillix::layout
