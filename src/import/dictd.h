// Reading a dictd dictionary: each index line's text from the .dict (or the
// unpacked .dict.dz), as plain text wrapped to a width. dictd's own entries (00-database-...)
// are not entries of the dictionary and are left out.
#pragma once

#include <string>

#include "base/error.h"
#include "base/progress.h"
#include "import/data_file.h"
#include "import/inputs.h"
#include "import/sink.h"

namespace quillix::import {

// The name the dictionary gives itself in its 00-database-short entry (as
// "WordNet (r) 3.0 (2006)"); empty when it has none.
Result<std::string> DictdShortName(const Input& input, DataFile& data);

// Every entry into `sink`. A text beyond the end of the data fails.
Status ReadDictd(const Input& input, DataFile& data, EntrySink& sink, ProgressBar* progress);

}  // namespace quillix::import
