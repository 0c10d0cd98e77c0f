/*
 * Checks the text AppendEntries makes for a terminal, in the plain style and in the rich style
 * with boxes and ANSI colours, by comparing it byte for byte. Outcomes come from the shared sample
 * hits through Found and FailedAt. Unlike the structured documents, the terminal styles keep what
 * was written before a duplicates query failed and return the error as well, so a caller has to
 * look at both the string and the status. AppendRichDuplicates is also called directly, to check
 * its output without colours.
 */
#include "render/terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/hits.h"

namespace quillix::render {
namespace {

using testing::FailedAt;
using testing::Found;

// One expected output for the sample hits named by terms, in that order. A lone entry has no
// number, but from two entries on they are numbered from 1. Plain output drops the <b> tags of a
// definition, while rich output turns them into a colour, as in "bold". In rich output each line
// of a definition gets its own bar, so the "second<br>def" of dup3 continues behind a bar and an
// indent; in plain output "def" starts at the left margin. An empty definition still takes up one
// line.
struct Case {
  std::vector<std::string_view> terms;
  OutputMode mode;
  std::string want;
};

// clang-format off
const Case kCases[] = {
    {{}, OutputMode::kPlain,
     "결과가 없습니다.\n"},
    {{}, OutputMode::kRich,
     "\x1b[1;33m⚠️  결과가 없습니다.\x1b[0m\n"},
    {{}, OutputMode::kMd,
     "# Search Results\n"
     "\n"
     "_No results._\n"},
    {{"bold"}, OutputMode::kPlain,
     "검색 결과: 1건\n"
     "\n"
     "그룹: ko-en\n"
     "표제어: Bold\n"
     "출처: dictA\n"
     "중복수: 1\n"
     "정의:\n"
     "run fast\n"},
    {{"bold"}, OutputMode::kRich,
     "\x1b[1;36m🔎 검색 결과: 1건\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Bold\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 1\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ \x1b[1;95mrun\x1b[0m fast\n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"},
    // A sub-entry heading gets a blank line before it and its colour.
    {{"sub"}, OutputMode::kRich,
     "\x1b[1;36m🔎 검색 결과: 1건\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Sub\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 1\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ ab.\n"
     "│ \n"
     "│ \x1b[1;96m가다1\x1b[0m [동사] 움직이다.\n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"},
    // Several entries: numbered, separated; duplicates only from two sources on.
    {{"dup2", "dup3", "multi", "empty"}, OutputMode::kPlain,
     "검색 결과: 4건\n"
     "\n"
     "[1]\n"
     "그룹: ko-en\n"
     "표제어: Dup2\n"
     "출처: dictA\n"
     "중복수: 2\n"
     "정의:\n"
     "shared two\n"
     "------------------------------------------------------------\n"
     "[2]\n"
     "그룹: ko-en\n"
     "표제어: Dup3\n"
     "출처: dictA\n"
     "중복수: 3\n"
     "정의:\n"
     "shared three\n"
     "중복 원본: 3건\n"
     "  (1) 출처: dictA\n"
     "      정의: first def\n"
     "  (2) 출처: dictB\n"
     "      정의: second\n"
     "def\n"
     "  (3) 출처: dictC\n"
     "      정의: third & bold\n"
     "------------------------------------------------------------\n"
     "[3]\n"
     "그룹: ko-en\n"
     "표제어: Multi\n"
     "출처: dictB\n"
     "중복수: 1\n"
     "정의:\n"
     "line one\n"
     "line two\n"
     "------------------------------------------------------------\n"
     "[4]\n"
     "그룹: ko-en\n"
     "표제어: Empty\n"
     "출처: dictA\n"
     "중복수: 0\n"
     "정의:\n"
     "\n"},
    {{"dup2", "dup3", "multi", "empty"}, OutputMode::kRich,
     "\x1b[1;36m🔎 검색 결과: 4건\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과 1\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Dup2\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 2\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ shared two\n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과 2\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Dup3\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 3\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ shared three\n"
     "│ \x1b[1;33m🧩 중복 원본:\x1b[0m 3\n"
     "│   \x1b[33m•\x1b[0m 1 \x1b[34m출처:\x1b[0m dictA\n"
     "│      \x1b[34m정의:\x1b[0m first def\n"
     "│   \x1b[33m•\x1b[0m 2 \x1b[34m출처:\x1b[0m dictB\n"
     "│      \x1b[34m정의:\x1b[0m second\n"
     "│      def\n"
     "│   \x1b[33m•\x1b[0m 3 \x1b[34m출처:\x1b[0m dictC\n"
     "│      \x1b[34m정의:\x1b[0m third & \x1b[1;95mbold\x1b[0m\n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과 3\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Multi\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictB\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 1\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ line one\n"
     "│ line two\n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과 4\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Empty\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 0\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ \n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"},
};
// clang-format on

TEST(Terminal, EntriesByStyle) {
  // The table also has an empty result in Markdown mode, so AppendEntries has to accept more than
  // the two terminal styles.
  for (const Case& c : kCases) {
    std::string out;
    // Found sets no error and puts stopped_at past the last hit, so all entries are expected in
    // full.
    auto st = AppendEntries(Found(c.terms), c.mode, out);
    ASSERT_TRUE(st.has_value()) << st.error().message();
    // The cases share one test, so the message gives the mode and the number of entries to tell
    // them apart.
    EXPECT_EQ(out, c.want) << ModeName(c.mode) << " with " << c.terms.size() << " entries";
  }
}

// The duplicates query of the second entry failed: the terminal styles keep
// the first entry and the second up to its duplicates; json prints nothing.
TEST(Terminal, FailedDuplicatesQueryKeepsWhatWasPrinted) {
  // The error belongs to index 1, "dup2". The heading still counts all 3 hits, but "multi" at
  // index 2 does not appear. The second entry ends right after its definition: plain output has no
  // separator after it, and the rich box has no bottom border, because the duplicates would have
  // come next.
  const lookup::Outcome outcome = FailedAt({"apple", "dup2", "multi"}, 1);
  // clang-format off
  const std::pair<OutputMode, std::string> cases[] = {
      {OutputMode::kPlain,
     "검색 결과: 3건\n"
     "\n"
     "[1]\n"
     "그룹: ko-en\n"
     "표제어: Apple\n"
     "출처: dictA\n"
     "중복수: 1\n"
     "정의:\n"
     "a fruit\n"
     "------------------------------------------------------------\n"
     "[2]\n"
     "그룹: ko-en\n"
     "표제어: Dup2\n"
     "출처: dictA\n"
     "중복수: 2\n"
     "정의:\n"
     "shared two\n"},
      {OutputMode::kRich,
     "\x1b[1;36m🔎 검색 결과: 3건\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과 1\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Apple\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 1\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ a fruit\n"
     "\x1b[90m└────────────────────────────────────────────────────────────\x1b[0m\n"
     "\n"
     "\x1b[90m┌────────────────────────────────────────────────────────────\x1b[0m\n"
     "│ \x1b[1;35m📘 결과 2\x1b[0m\n"
     "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
     "│ \x1b[1;34m🔤 표제어:\x1b[0m Dup2\n"
     "│ \x1b[1;34m📚 출처:\x1b[0m dictA\n"
     "│ \x1b[1;34m🔁 중복수:\x1b[0m 2\n"
     "│ \x1b[1;34m📖 정의:\x1b[0m\n"
     "│ shared two\n"},
      {OutputMode::kJson, ""},
  };
  // clang-format on
  for (const auto& [mode, want] : cases) {
    // Each mode starts with an empty string, so the text compared below comes from this call
    // alone.
    std::string out;
    auto st = AppendEntries(outcome, mode, out);
    // The call has to report the error even in the modes that did write text.
    ASSERT_FALSE(st.has_value()) << ModeName(mode);
    EXPECT_THAT(st.error().message(), ::testing::StartsWith("query duplicates: "));
    // The expected JSON is empty because half a document would be of no use to a parser, whereas
    // half a listing can still be read.
    EXPECT_EQ(out, want) << ModeName(mode);
  }
}

TEST(RichDuplicates, ColoursOnlyInRichMode) {
  // Two entries are enough for a section; the count in its heading is the size of this list, and
  // the items are numbered from 1.
  const std::vector<db::DuplicateEntry> dups = {{"a", "x"}, {"b", "y"}};
  std::string out;
  // With false the escape sequences are gone, but the bar, the symbols and the indents stay. The
  // layout is the same as in the rich output of "dup3" above, so a change to the spacing has to be
  // made in both expected texts.
  AppendRichDuplicates(dups, false, out);
  EXPECT_EQ(out,
            "│ 🧩 중복 원본: 2\n"
            "│   • 1 출처: a\n"
            "│      정의: x\n"
            "│   • 2 출처: b\n"
            "│      정의: y\n");
}

}  // namespace
}  // namespace quillix::render
