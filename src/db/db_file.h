// What the store checks of a database file before SQLite opens it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::db {

struct DatabaseFile {
  // A WAL-mode database whose write-ahead log holds no frame: there is
  // nothing to replay, so it can be read as it stands, without the -wal and
  // -shm files SQLite would otherwise create (and could not create in a
  // folder we may not write).
  bool immutable = false;
};

// Refuses a path that is not a regular file (links followed): opening a FIFO
// or a device would block or read endless data, and a directory is no
// database. The same for a -wal, -shm or -journal file beside it, which
// SQLite opens too. The error names what is wrong ("is a directory", "not a
// regular file"); files that cannot be read are left to SQLite to report.
Result<DatabaseFile> InspectDatabaseFile(const std::string& path);

// The URI that opens `path` read as immutable ("file:...?immutable=1"),
// with the characters a URI path gives a meaning to escaped.
std::string ImmutableUri(std::string_view path);

}  // namespace quillix::db
