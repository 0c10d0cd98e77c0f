// Prints the console's vocabulary from the table of operations, for the
// vocabulary test: one line per command word (aliases included), the word
// and its options; the global options on a line that starts with "-".
#include <cstdio>
#include <string>

#include "ops/operations.h"

namespace {

std::string Options(std::span<const quillix::ops::Param> params) {
  std::string out;
  for (const quillix::ops::Param& p : params)
    if (p.console()) out.append(" ").append(p.option);
  return out;
}

}  // namespace

int main() {
  using quillix::ops::Operation;
  std::printf("-%s\n", Options(quillix::ops::GlobalOptions()).c_str());
  for (const Operation& op : quillix::ops::Operations()) {
    if (!op.on(quillix::ops::kConsole)) continue;
    std::printf("%.*s%s\n", static_cast<int>(op.name.size()), op.name.data(), Options(op.params).c_str());
    for (std::string_view alias : op.aliases)
      std::printf("%.*s\n", static_cast<int>(alias.size()), alias.data());
  }
  return 0;
}
