#include "render/terminal.h"

#include <string>

#include "layout/layout.h"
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

void AppendColoured(std::string& out, std::string_view colour, std::string_view text) {
  out.append(colour).append(text).append(kReset);
}

// Appends text with every "\n" followed by `continuation`.
void AppendIndented(std::string& out, std::string_view text, std::string_view continuation) {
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

void AppendFrame(std::string& out, std::string_view corner) {
  std::string line(corner);
  for (int i = 0; i < kRuleWidth; ++i) line.append("─");
  AppendColoured(out, kFrameColour, line);
  out.push_back('\n');
}

// "│ <label> <value>\n" with the label in the field colour.
void AppendRichField(std::string& out, std::string_view label, std::string_view value) {
  out.append("│ ");
  AppendColoured(out, kLabelColour, label);
  out.append(" ").append(value).append("\n");
}

Status AppendPlain(const lookup::Outcome& outcome, std::string& out) {
  const std::size_t n = outcome.hits.size();
  out.append("검색 결과: ").append(std::to_string(n)).append("건\n\n");
  for (std::size_t i = 0; i < n; ++i) {
    const db::Entry& e = outcome.hits[i].entry;
    if (n > 1) out.append("[").append(std::to_string(i + 1)).append("]\n");
    out.append("그룹: ").append(e.group).append("\n");
    out.append("표제어: ").append(e.headword).append("\n");
    out.append("출처: ").append(e.source_dict).append("\n");
    out.append("중복수: ").append(std::to_string(e.overlap_count)).append("\n");
    out.append("정의:\n").append(layout::FormatDefinitionForOutput(e.definition, false)).append("\n");
    if (outcome.error && i == outcome.stopped_at) return Fail(*outcome.error);
    AppendPlainDuplicates(outcome.hits[i].duplicates, out);
    if (i + 1 < n) out.append(std::string(kRuleWidth, '-')).append("\n");
  }
  return {};
}

Status AppendRich(const lookup::Outcome& outcome, std::string& out) {
  const std::size_t n = outcome.hits.size();
  AppendColoured(out, kCountColour, "🔎 검색 결과: " + std::to_string(n) + "건");
  out.append("\n\n");
  for (std::size_t i = 0; i < n; ++i) {
    const db::Entry& e = outcome.hits[i].entry;
    AppendFrame(out, "┌");
    out.append("│ ");
    AppendColoured(out, kTitleColour, n == 1 ? std::string("📘 결과") : "📘 결과 " + std::to_string(i + 1));
    out.append("\n");
    AppendRichField(out, "🧭 그룹:", e.group);
    AppendRichField(out, "🔤 표제어:", e.headword);
    AppendRichField(out, "📚 출처:", e.source_dict);
    AppendRichField(out, "🔁 중복수:", std::to_string(e.overlap_count));
    out.append("│ ");
    AppendColoured(out, kLabelColour, "📖 정의:");
    out.append("\n│ ");
    AppendIndented(out, layout::FormatDefinitionForOutput(e.definition, true), "│ ");
    out.append("\n");
    if (outcome.error && i == outcome.stopped_at) return Fail(*outcome.error);
    AppendRichDuplicates(outcome.hits[i].duplicates, OutputMode::kRich, out);
    AppendFrame(out, "└");
    if (i + 1 < n) out.append("\n");
  }
  return {};
}

}  // namespace

void AppendPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out) {
  if (dups.size() < 2) return;
  out.append("중복 원본: ").append(std::to_string(dups.size())).append("건\n");
  for (std::size_t j = 0; j < dups.size(); ++j) {
    out.append("  (")
        .append(std::to_string(j + 1))
        .append(") 출처: ")
        .append(dups[j].source_dict)
        .append("\n");
    out.append("      정의: ")
        .append(layout::FormatDefinitionForOutput(dups[j].definition, false))
        .append("\n");
  }
}

void AppendRichDuplicates(const std::vector<db::DuplicateEntry>& dups, OutputMode mode, std::string& out) {
  if (dups.size() < 2) return;
  const bool colour = mode == OutputMode::kRich;
  auto label = [&](std::string_view c, std::string_view text) {
    if (colour) {
      AppendColoured(out, c, text);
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
    out.append(" ").append(dups[j].source_dict).append("\n");
    out.append("│      ");
    label(kDupLabelColour, "정의:");
    out.append(" ");
    AppendIndented(out, layout::FormatDefinitionForOutput(dups[j].definition, true), "│      ");
    out.append("\n");
  }
}

Status AppendEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out) {
  if (mode == OutputMode::kJson || mode == OutputMode::kXml || mode == OutputMode::kMd)
    return AppendStructuredEntries(outcome, mode, out);
  if (outcome.hits.empty()) {
    if (mode == OutputMode::kPlain) {
      out.append("결과가 없습니다.\n");
    } else {
      AppendColoured(out, kWarnColour, "⚠️  결과가 없습니다.");
      out.append("\n");
    }
    return {};
  }
  if (mode == OutputMode::kPlain) return AppendPlain(outcome, out);
  return AppendRich(outcome, out);
}

}  // namespace quillix::render
