// The usage text's command lines are those of the table of operations.
#include "cli/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "ops/operations.h"

namespace quillix::cli {
namespace {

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
  const std::size_t begin = kUsage.find("Commands:\n") + 10;
  const std::size_t end = kUsage.find("\nGlobal options:\n");
  EXPECT_EQ(kUsage.substr(begin, end - begin), lines);
}

}  // namespace
}  // namespace quillix::cli
