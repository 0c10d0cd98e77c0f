// Where the dictionaries are and which group and limit apply by default.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "ops/defaults.h"

namespace quillix::config {

struct Settings {
  std::string db_path;                              // always absolute
  std::string default_group;                        // "ko-en" unless configured
  std::int64_t default_limit = ops::kDefaultLimit;  // always at least 1
  // Dictionary forms and suggestions for a missed exact lookup: [search]
  // forms in the file, beaten by $QUILLIX_FORMS ("on" or "off").
  bool forms = true;
};

// Reads the INI file (config_path, else $QUILLIX_CONFIG, else "config.ini"
// in the working directory; a missing file is not an error) and combines it
// with the database path hint (already trimmed; it wins over the file).
Result<Settings> Load(const std::string& config_path, const std::string& db_hint);

// The database path made absolute against the working directory (see
// AbsolutePath; an absolute path stays as given); failures are wrapped in
// "resolve database path".
Result<std::string> AbsPath(const std::string& path);

}  // namespace quillix::config
