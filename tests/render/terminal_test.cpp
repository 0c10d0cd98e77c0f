#include "render/terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/hits.h"

namespace quillix::render {
namespace {

using testing::FailedAt;
using testing::Found;

const std::string kReset = "\x1b[0m";

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

const std::string kRule = std::string(60, '-') + "\n";
const std::string kTop = "\x1b[90m┌" + Repeat("─", 60) + kReset + "\n";
const std::string kBottom = "\x1b[90m└" + Repeat("─", 60) + kReset + "\n";

std::string PlainFields(std::string_view hw, std::string_view src, std::string_view overlap,
                        std::string_view def) {
  return "그룹: ko-en\n표제어: " + std::string(hw) + "\n출처: " + std::string(src) +
         "\n중복수: " + std::string(overlap) + "\n정의:\n" + std::string(def) + "\n";
}

std::string Label(std::string_view text) { return "\x1b[1;34m" + std::string(text) + kReset; }

// Title and fields of a rich card; `def` is given with its "│ " continuations.
std::string RichFields(std::string_view title, std::string_view hw, std::string_view src,
                       std::string_view overlap, std::string_view def) {
  return "│ \x1b[1;35m" + std::string(title) + kReset + "\n│ " + Label("🧭 그룹:") + " ko-en\n│ " +
         Label("🔤 표제어:") + " " + std::string(hw) + "\n│ " + Label("📚 출처:") + " " + std::string(src) +
         "\n│ " + Label("🔁 중복수:") + " " + std::string(overlap) + "\n│ " + Label("📖 정의:") + "\n│ " +
         std::string(def) + "\n";
}

std::string RichDuplicate(int j, std::string_view src, std::string_view def) {
  return "│   \x1b[33m•" + kReset + " " + std::to_string(j) + " \x1b[34m출처:" + kReset + " " +
         std::string(src) + "\n│      \x1b[34m정의:" + kReset + " " + std::string(def) + "\n";
}

// clang-format off
const std::string kPlainSeveral =
    "검색 결과: 4건\n\n"
    "[1]\n" + PlainFields("Dup2", "dictA", "2", "shared two") + kRule +
    "[2]\n" + PlainFields("Dup3", "dictA", "3", "shared three") +
    "중복 원본: 3건\n"
    "  (1) 출처: dictA\n      정의: first def\n"
    "  (2) 출처: dictB\n      정의: second\ndef\n"
    "  (3) 출처: dictC\n      정의: third & bold\n" + kRule +
    "[3]\n" + PlainFields("Multi", "dictB", "1", "line one\nline two") + kRule +
    "[4]\n" + PlainFields("Empty", "dictA", "0", "");

const std::string kRichSeveral =
    "\x1b[1;36m🔎 검색 결과: 4건" + kReset + "\n\n" +
    kTop + RichFields("📘 결과 1", "Dup2", "dictA", "2", "shared two") + kBottom + "\n" +
    kTop + RichFields("📘 결과 2", "Dup3", "dictA", "3", "shared three") +
    "│ \x1b[1;33m🧩 중복 원본:" + kReset + " 3\n" +
    RichDuplicate(1, "dictA", "first def") +
    RichDuplicate(2, "dictB", "second\n│      def") +
    RichDuplicate(3, "dictC", "third & \x1b[1;95mbold\x1b[0m") + kBottom + "\n" +
    kTop + RichFields("📘 결과 3", "Multi", "dictB", "1", "line one\n│ line two") + kBottom + "\n" +
    kTop + RichFields("📘 결과 4", "Empty", "dictA", "0", "") + kBottom;
// clang-format on

struct Case {
  std::vector<std::string_view> terms;
  OutputMode mode;
  std::string want;
};

const Case kCases[] = {
    {{}, OutputMode::kPlain, "결과가 없습니다.\n"},
    {{}, OutputMode::kRich, "\x1b[1;33m⚠️  결과가 없습니다.\x1b[0m\n"},
    {{}, OutputMode::kMd, "# Search Results\n\n_No results._\n"},
    {{"bold"}, OutputMode::kPlain, "검색 결과: 1건\n\n" + PlainFields("Bold", "dictA", "1", "run fast")},
    {{"bold"},
     OutputMode::kRich,
     "\x1b[1;36m🔎 검색 결과: 1건\x1b[0m\n\n" + kTop +
         RichFields("📘 결과", "Bold", "dictA", "1", "\x1b[1;95mrun\x1b[0m fast") + kBottom},
    {{"sub"},
     OutputMode::kRich,
     "\x1b[1;36m🔎 검색 결과: 1건\x1b[0m\n\n" + kTop +
         RichFields("📘 결과", "Sub", "dictA", "1", "ab.\n│ \n│ \x1b[1;96m가다1\x1b[0m [동사] 움직이다.") +
         kBottom},
    {{"dup2", "dup3", "multi", "empty"}, OutputMode::kPlain, kPlainSeveral},
    {{"dup2", "dup3", "multi", "empty"}, OutputMode::kRich, kRichSeveral},
};

TEST(Terminal, EntriesByStyle) {
  for (const Case& c : kCases) {
    std::string out;
    auto st = AppendEntries(Found(c.terms), c.mode, out);
    ASSERT_TRUE(st.has_value()) << st.error().message();
    EXPECT_EQ(out, c.want) << ModeName(c.mode) << " with " << c.terms.size() << " entries";
  }
}

TEST(Terminal, FailedDuplicatesQueryKeepsWhatWasPrinted) {
  const lookup::Outcome outcome = FailedAt({"apple", "dup2", "multi"}, 1);
  const std::pair<OutputMode, std::string> cases[] = {
      {OutputMode::kPlain, "검색 결과: 3건\n\n[1]\n" + PlainFields("Apple", "dictA", "1", "a fruit") + kRule +
                               "[2]\n" + PlainFields("Dup2", "dictA", "2", "shared two")},
      {OutputMode::kRich, "\x1b[1;36m🔎 검색 결과: 3건\x1b[0m\n\n" + kTop +
                              RichFields("📘 결과 1", "Apple", "dictA", "1", "a fruit") + kBottom + "\n" +
                              kTop + RichFields("📘 결과 2", "Dup2", "dictA", "2", "shared two")},
      {OutputMode::kJson, ""},
  };
  for (const auto& [mode, want] : cases) {
    std::string out;
    auto st = AppendEntries(outcome, mode, out);
    ASSERT_FALSE(st.has_value()) << ModeName(mode);
    EXPECT_THAT(st.error().message(), ::testing::StartsWith("query duplicates: "));
    EXPECT_EQ(out, want) << ModeName(mode);
  }
}

TEST(RichDuplicates, ColoursOnlyInRichMode) {
  const std::vector<db::DuplicateEntry> dups = {{"a", "x"}, {"b", "y"}};
  std::string out;
  AppendRichDuplicates(dups, OutputMode::kPlain, out);
  EXPECT_EQ(
      out,
      "│ 🧩 중복 원본: 2\n│   • 1 출처: a\n│      정의: x\n│   • 2 출처: b\n│      "
      "정의: "
      "y\n");
}

}  // namespace
}  // namespace quillix::render
