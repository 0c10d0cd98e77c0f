// Reading a word list: one entry per line, the headword, a tab and the
// definition, in UTF-8. In both, \n stands for a line break, \t for a tab
// and \\ for a backslash; the definition is plain text.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "import/inputs.h"
#include "import/sink.h"

namespace quillix::import {

// `text` with the escapes replaced; other backslashes stay.
std::string Unescape(std::string_view text);

// Every line into `sink`; empty lines are passed over, a line without a tab
// fails with "FILE:LINE: ...".
Status ReadTsv(const Input& input, EntrySink& sink, ProgressBar* progress);

}  // namespace quillix::import
