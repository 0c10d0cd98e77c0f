// The five output modes of the console commands.
#pragma once

#include <string_view>

namespace quillix::render {

enum class OutputMode { kRich, kPlain, kMd, kJson, kXml };

// The lower-case word of a mode: "rich", "plain", "md", "json" or "xml".
constexpr std::string_view ModeName(OutputMode m) {
  switch (m) {
    case OutputMode::kRich:
      return "rich";
    case OutputMode::kPlain:
      return "plain";
    case OutputMode::kMd:
      return "md";
    case OutputMode::kJson:
      return "json";
    case OutputMode::kXml:
      return "xml";
  }
  return "rich";
}

}  // namespace quillix::render
