/*
 * Finds out in two reads, the column's collation and then the index list, whether an index can
 * serve seeks by group. A failed read returns with known still false, while a definite no sets it.
 */
#include "db/group_index.h"

#include <string>
#include <vector>

#include "db/sqlite.h"

namespace quillix::db {

GroupIndexSupport ReadGroupIndexSupport(sqlite3* db) {
  GroupIndexSupport support;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", "entries", "dictionary_group_id", nullptr, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK)
    return support;
  // The seeks compare in the column's collation; an index in another order
  // cannot serve them.
  if (sqlite3_stricmp(collation ? collation : "", "BINARY") != 0) {
    support.known = true;
    return support;
  }
  std::vector<std::string> row;
  // Only the first key counts (seqno 0): an index on (headword, dictionary_group_id) adds nothing
  // to the count, which is "0" when no index fits.
  if (!sqlite::FirstRowText(db,
                            "SELECT count(*) FROM pragma_index_list('entries') AS l, "
                            "pragma_index_xinfo(l.name) AS x WHERE l.partial = 0 AND x.seqno = 0 "
                            "AND x.name = 'dictionary_group_id' AND x.coll = 'BINARY'",
                            row))
    return support;
  support.known = true;
  support.usable = row.size() == 1 && row[0] != "0";
  return support;
}

}  // namespace quillix::db
