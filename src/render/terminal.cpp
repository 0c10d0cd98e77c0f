#include "render/terminal.h"

#include <string>

#include "render/layout.h"
#include "render/structured.h"

namespace quillix::render {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kCountColour = "\x1b[1;36m";
constexpr std::string_view kWarnColour = "\x1b[1;33m";
constexpr std::string_view kFrameColour = "\x1b[90m";
constexpr std::string_view kTitleColour = "\x1b[1;35m";
constexpr std::string_view kLabelColour = "\x1b[1;34m";
constexpr std::string_view kDupHeadColour = "\x1b[1;33m";
constexpr std::string_view kBulletColour = "\x1b[33m";
constexpr std::string_view kDupLabelColour = "\x1b[34m";

constexpr int kRuleWidth = 60;

void paint(std::string& out, std::string_view colour, std::string_view text) {
  out.append(colour).append(text).append(kReset);
}

// Appends text with every "\n" followed by `continuation`.
void appendIndented(std::string& out, std::string_view text, std::string_view continuation) {
  for (std::size_t pos = 0;;) {
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      out.append(text.substr(pos));
      return;
    }
    out.append(text.substr(pos, nl + 1 - pos)).append(continuation);
    pos = nl + 1;
  }
}

void appendFrame(std::string& out, std::string_view corner) {
  std::string line(corner);
  for (int i = 0; i < kRuleWidth; ++i) line.append("─");
  paint(out, kFrameColour, line);
  out.push_back('\n');
}

// "│ <label> <value>\n" with the label in the field colour.
void appendRichField(std::string& out, std::string_view label, std::string_view value) {
  out.append("│ ");
  paint(out, kLabelColour, label);
  out.append(" ").append(value).append("\n");
}

// Fetches and prints the duplicates of an entry shared by several sources.
template <class Printer>
Status appendDuplicates(const Context& ctx, const db::Store& store, const db::Entry& e,
                        std::string_view source_prefix, Printer print) {
  if (e.OverlapCount <= 1) return {};
  auto dups = store.DuplicatesForEntry(ctx, source_prefix, e);
  if (!dups) return Fail(std::move(dups.error()));
  print(*dups);
  return {};
}

Status printPlain(const Context& ctx, const db::Store& store, const std::vector<db::Entry>& entries,
                  std::string_view source_prefix, std::string& out) {
  const std::size_t n = entries.size();
  out.append("검색 결과: ").append(std::to_string(n)).append("건\n\n");
  for (std::size_t i = 0; i < n; ++i) {
    const db::Entry& e = entries[i];
    if (n > 1) out.append("[").append(std::to_string(i + 1)).append("]\n");
    out.append("그룹: ").append(e.Group).append("\n");
    out.append("표제어: ").append(e.Headword).append("\n");
    out.append("출처: ").append(e.SourceDict).append("\n");
    out.append("중복수: ").append(std::to_string(e.OverlapCount)).append("\n");
    out.append("정의:\n").append(formatDefinitionForOutput(e.Definition, false)).append("\n");
    auto st =
        appendDuplicates(ctx, store, e, source_prefix, [&](const auto& d) { printPlainDuplicates(d, out); });
    if (!st) return st;
    if (i + 1 < n) out.append(std::string(kRuleWidth, '-')).append("\n");
  }
  return {};
}

Status printRich(const Context& ctx, const db::Store& store, const std::vector<db::Entry>& entries,
                 std::string_view source_prefix, std::string& out) {
  const std::size_t n = entries.size();
  paint(out, kCountColour, "🔎 검색 결과: " + std::to_string(n) + "건");
  out.append("\n\n");
  for (std::size_t i = 0; i < n; ++i) {
    const db::Entry& e = entries[i];
    appendFrame(out, "┌");
    out.append("│ ");
    paint(out, kTitleColour, n == 1 ? std::string("📘 결과") : "📘 결과 " + std::to_string(i + 1));
    out.append("\n");
    appendRichField(out, "🧭 그룹:", e.Group);
    appendRichField(out, "🔤 표제어:", e.Headword);
    appendRichField(out, "📚 출처:", e.SourceDict);
    appendRichField(out, "🔁 중복수:", std::to_string(e.OverlapCount));
    out.append("│ ");
    paint(out, kLabelColour, "📖 정의:");
    out.append("\n│ ");
    appendIndented(out, formatDefinitionForOutput(e.Definition, true), "│ ");
    out.append("\n");
    auto st = appendDuplicates(ctx, store, e, source_prefix,
                               [&](const auto& d) { printRichDuplicates(d, OutputMode::kRich, out); });
    if (!st) return st;
    appendFrame(out, "└");
    if (i + 1 < n) out.append("\n");
  }
  return {};
}

}  // namespace

void printPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out) {
  if (dups.size() < 2) return;
  out.append("중복 원본: ").append(std::to_string(dups.size())).append("건\n");
  for (std::size_t j = 0; j < dups.size(); ++j) {
    out.append("  (")
        .append(std::to_string(j + 1))
        .append(") 출처: ")
        .append(dups[j].SourceDict)
        .append("\n");
    out.append("      정의: ").append(formatDefinitionForOutput(dups[j].Definition, false)).append("\n");
  }
}

void printRichDuplicates(const std::vector<db::DuplicateEntry>& dups, OutputMode mode, std::string& out) {
  if (dups.size() < 2) return;
  const bool colour = mode == OutputMode::kRich;
  auto label = [&](std::string_view c, std::string_view text) {
    if (colour) {
      paint(out, c, text);
    } else {
      out.append(text);
    }
  };
  out.append("│ ");
  label(kDupHeadColour, "🧩 중복 원본:");
  out.append(" ").append(std::to_string(dups.size())).append("\n");
  for (std::size_t j = 0; j < dups.size(); ++j) {
    out.append("│   ");
    label(kBulletColour, "•");
    out.append(" ").append(std::to_string(j + 1)).append(" ");
    label(kDupLabelColour, "출처:");
    out.append(" ").append(dups[j].SourceDict).append("\n");
    out.append("│      ");
    label(kDupLabelColour, "정의:");
    out.append(" ");
    appendIndented(out, formatDefinitionForOutput(dups[j].Definition, true), "│      ");
    out.append("\n");
  }
}

Status printEntries(const Context& ctx, const db::Store& store, const std::vector<db::Entry>& entries,
                    OutputMode mode, std::string_view source_prefix, std::string& out) {
  if (mode == OutputMode::kJson || mode == OutputMode::kXml || mode == OutputMode::kMd)
    return printStructuredEntries(ctx, store, entries, mode, source_prefix, out);
  if (entries.empty()) {
    if (mode == OutputMode::kPlain) {
      out.append("결과가 없습니다.\n");
    } else {
      paint(out, kWarnColour, "⚠️  결과가 없습니다.");
      out.append("\n");
    }
    return {};
  }
  if (mode == OutputMode::kPlain) return printPlain(ctx, store, entries, source_prefix, out);
  return printRich(ctx, store, entries, source_prefix, out);
}

}  // namespace quillix::render
