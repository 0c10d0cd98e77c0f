// The five output modes of the console commands, defined once: their words,
// and the list that help texts and messages show.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>

namespace quillix::render {

enum class OutputMode { kRich, kPlain, kMd, kJson, kXml };

struct OutputModeWord {
  OutputMode mode;
  std::string_view word;
};

inline constexpr OutputModeWord kOutputModes[] = {
    {OutputMode::kRich, "rich"}, {OutputMode::kPlain, "plain"}, {OutputMode::kMd, "md"},
    {OutputMode::kJson, "json"}, {OutputMode::kXml, "xml"},
};

// The words of kOutputModes in order, joined by '|'.
inline constexpr std::string_view kOutputModeList = "rich|plain|md|json|xml";

namespace internal {
constexpr bool ListsEveryMode(std::string_view list) {
  for (std::size_t i = 0; i < std::size(kOutputModes); ++i) {
    if (i > 0 && !list.starts_with('|')) return false;
    if (i > 0) list.remove_prefix(1);
    if (!list.starts_with(kOutputModes[i].word)) return false;
    list.remove_prefix(kOutputModes[i].word.size());
  }
  return list.empty();
}
static_assert(ListsEveryMode(kOutputModeList));
}  // namespace internal

// The lower-case word of a mode: "rich", "plain", "md", "json" or "xml".
constexpr std::string_view ModeName(OutputMode m) {
  for (const OutputModeWord& e : kOutputModes)
    if (e.mode == m) return e.word;
  return "rich";
}

// The mode of an exact lower-case word.
constexpr std::optional<OutputMode> ModeByName(std::string_view word) {
  for (const OutputModeWord& e : kOutputModes)
    if (e.word == word) return e.mode;
  return std::nullopt;
}

}  // namespace quillix::render
