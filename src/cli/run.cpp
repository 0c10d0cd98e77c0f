#include "cli/run.h"

namespace quillix::cli {

Status Run(const std::vector<std::string>&) { return {}; }

}  // namespace quillix::cli
