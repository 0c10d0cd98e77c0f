// Which files a store opens for a path: the file itself, or the "*.db"
// entries of a directory.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"

namespace quillix::db {

// A non-directory path is returned as is, whatever its name. For a directory
// (links followed), its entries whose names end in ".db" (case-sensitive,
// dot-files and entries of any kind included, one level only), as
// dir + "/" + name in ascending byte order. The directory path is taken
// literally; nothing in it acts as a pattern.
Result<std::vector<std::string>> DatabasePaths(const std::string& path);

}  // namespace quillix::db
