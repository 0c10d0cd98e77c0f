// The output directory of a download.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::download {

// The --out value trimmed ("." when blank), made absolute against the working
// directory with "." and ".." resolved, created with every missing parent
// (mode 0755 before the file-creation mask). An existing directory is accepted.
Result<std::string> EnsureDir(std::string_view out);

}  // namespace quillix::download
