// Which index seeks a database serves: listing its groups by skipping
// through an index (see GroupsSkipScanSql) instead of reading every entry,
// and walking a group's headwords in byte order with seeks (see
// HeadwordsFromSql) instead of reading them all.
#pragma once

#include <sqlite3.h>

namespace quillix::db {

struct GroupIndexSupport {
  // `entries` has a full (not partial) index whose first key is
  // dictionary_group_id, in the column's own collation, BINARY.
  bool usable = false;
  // Such an index has normalized_headword as its second key, that column
  // compares as BINARY and has TEXT affinity (so that every value but a
  // BLOB is text, and the index holds the text values in byte order).
  bool headword_seeks = false;
  // Whether the answer was read; false when a query failed, so that it is
  // asked again later.
  bool known = false;
};

GroupIndexSupport ReadGroupIndexSupport(sqlite3* db);

}  // namespace quillix::db
