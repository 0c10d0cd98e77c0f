// The usage text's command lines are those of the table of operations.
#include "cli/usage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ops/operations.h"

namespace quillix::cli {
namespace {

// Keeps at least one space after a text that fills the column: at width 9, a name of 4 letters
// gives 9 characters and one of 9 letters gives 10.
std::string Padded(std::string_view s, std::size_t width) {
  std::string out(s);
  out.resize(std::max(width, s.size() + 1), ' ');
  return out;
}

TEST(Usage, CommandsComeFromTheTable) {
  std::string lines;
  for (const ops::Operation& op : ops::Operations()) {
    if (op.summary.empty()) continue;
    lines += "  " + Padded(op.name, 9) + Padded(op.usage_arg, 22) + std::string(op.summary) + "\n";
  }
  // The 10 skips the heading and its newline. The end marker begins with the newline of the blank
  // line, so the last command keeps its own newline in the slice.
  const std::size_t begin = kUsage.find("Commands:\n") + 10;
  const std::size_t end = kUsage.find("\nGlobal options:\n");
  EXPECT_EQ(kUsage.substr(begin, end - begin), lines);
}

// The global options the usage names are those of the table.
TEST(Usage, GlobalOptionsComeFromTheTable) {
  const std::size_t begin = kUsage.find("Global options:\n");
  const std::size_t end = kUsage.find("\nExamples:\n");
  std::set<std::string> named;
  for (std::string_view section = kUsage.substr(begin, end - begin); !section.empty();) {
    const std::size_t line_end = std::min(section.find('\n'), section.size());
    const std::string_view line = section.substr(0, line_end);
    // Takes the name between the dashes and the next space; with no space, the count is huge and
    // substr stops at the end of the line.
    if (line.starts_with("  --")) named.emplace(line.substr(4, line.find(' ', 4) - 4));
    // The inner min covers a last line without a newline: the section becomes empty and the loop
    // ends.
    section.remove_prefix(std::min(line_end + 1, section.size()));
  }
  std::set<std::string> table;
  for (const ops::Param& p : ops::GlobalOptions()) table.emplace(p.option);
  EXPECT_EQ(named, table);
}

}  // namespace
}  // namespace quillix::cli
