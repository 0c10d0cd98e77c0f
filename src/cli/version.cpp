#include "version.h"

#include <string>

#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/output.h"

namespace quillix::cli {

// "quillix <version>"; takes no options and needs no dictionary.
Status RunVersion(const Invocation& in) {
  FlagSet fs("version");
  if (auto st = fs.Parse(in.args); !st) return st;
  return WriteStdout("quillix " + std::string(kVersion) + "\n");
}

}  // namespace quillix::cli
