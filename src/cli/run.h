#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace quillix::cli {

// Parses the global options, resolves the configuration, opens the store and
// dispatches the command word. The process entry prints the error, if any.
Status Run(const std::vector<std::string>& args);

}  // namespace quillix::cli
