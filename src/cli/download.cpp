#include "cli/commands.h"

namespace quillix::cli {

Status RunDownload(const Invocation&) { return Fail("download: not available in this build yet"); }

}  // namespace quillix::cli
