// `quillix import`: dictionaries in StarDict, dictd and word-list form
// turned into one quillix dictionary file.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/progress.h"

namespace quillix::import {

struct ImportOptions {
  std::string out;                  // the dictionary file to write
  std::string group = "ko-en";      // group id "SOURCE-TARGET"
  std::string source;               // source_dict of every input; empty: each input's own name
  std::string license = "unknown";  // license_tag of every entry
  bool force = false;               // replace an existing `out`
  std::vector<std::string> inputs;
};

// Imports the inputs into `out`, which is written under a temporary name in
// its folder and renamed into place only when complete: on any failure, when
// `ctx` is cancelled (which fails with its error), or when the process is
// ended by a signal, nothing is left of it and an earlier file at `out`
// stays as it was; without `force`, an `out` that another process made
// meanwhile is kept and the import fails. The inputs are only read. Errors
// hold no control characters and stay short, whatever the inputs hold.
// Returns the summary line: entries, sources, skipped entries, the group and
// the file's size.
Result<std::string> Import(const ImportOptions& options, const Context& ctx, ProgressBar& progress);

}  // namespace quillix::import
