// Commands listed in the usage whose front ends are not part of this build.
#include "cli/commands.h"

namespace quillix::cli {

Status RunMcp(const Invocation&) { return Fail("mcp: not available in this build yet"); }

}  // namespace quillix::cli
