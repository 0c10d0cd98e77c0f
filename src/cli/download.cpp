#include "cli/commands.h"

namespace quillix::cli {

Status RunDownload(const Args&, OutputMode) { return Fail("download: not available in this build yet"); }

}  // namespace quillix::cli
