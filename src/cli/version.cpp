#include "version.h"

#include <string>

#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"

namespace quillix::cli {

// "quillix <version>"; takes no options and needs no dictionary.
Status RunVersion(const Invocation& in) {
  if (auto parsed = ParseOptions(in.op, in.args, in.defaults); !parsed)
    return Fail(std::move(parsed.error()));
  return WriteStdout("quillix " + std::string(kVersion) + "\n");
}

}  // namespace quillix::cli
