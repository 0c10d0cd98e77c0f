// Unpacking the databases of a saved archive.
#pragma once

#include <string>

#include "base/error.h"
#include "download/module_api.h"

namespace quillix::download {

struct ExtractResult {
  int count = 0;  // databases completed, also when `status` is a failure
  Status status;
};

// Extracts every ".db" entry (stored or deflated) of the archive into
// `out_dir`, flattened to the last element of its name (see
// DatabaseFileName); directories and other files are skipped. Each file is
// written under a temporary name and renamed into place once its data and
// CRC-32 have checked out, so a failing entry leaves any earlier file of that
// name intact.
ExtractResult ExtractDbFiles(const QxDownloadModule& m, const std::string& archive,
                             const std::string& out_dir);

}  // namespace quillix::download
