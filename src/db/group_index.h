// Whether a database can list its groups by skipping through an index (see
// GroupsSkipScanSql) instead of reading every entry.
#pragma once

#include <sqlite3.h>

namespace quillix::db {

struct GroupIndexSupport {
  // `entries` has a full (not partial) index whose first key is
  // dictionary_group_id, in the column's own collation, BINARY.
  bool usable = false;
  // Whether the answer was read; false when a query failed, so that it is
  // asked again later.
  bool known = false;
};

GroupIndexSupport ReadGroupIndexSupport(sqlite3* db);

}  // namespace quillix::db
