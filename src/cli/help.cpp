/*
 * Writes the fixed usage text to standard output, ignoring any arguments.
 */
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/usage.h"

namespace quillix::cli {

Status RunHelp(const Invocation&) { return WriteStdout(kUsage); }

}  // namespace quillix::cli
