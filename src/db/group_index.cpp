#include "db/group_index.h"

#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.h"

namespace quillix::db {

namespace {

struct Column {
  std::string declared;  // the declared type, empty when none
  bool binary;           // compares as BINARY
};

// A column of `entries`, or nothing when it cannot be read.
std::optional<Column> ReadColumn(sqlite3* db, const char* name) {
  const char* type = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", "entries", name, &type, &collation, nullptr, nullptr,
                                    nullptr) != SQLITE_OK)
    return std::nullopt;
  return Column{type ? type : "", sqlite3_stricmp(collation ? collation : "", "BINARY") == 0};
}

}  // namespace

GroupIndexSupport ReadGroupIndexSupport(sqlite3* db) {
  GroupIndexSupport support;
  const auto group = ReadColumn(db, "dictionary_group_id");
  if (!group) return support;
  // The seeks compare in the column's collation; an index in another order
  // cannot serve them.
  if (!group->binary) {
    support.known = true;
    return support;
  }
  std::vector<std::string> row;
  if (!sqlite::FirstRowText(db,
                            "SELECT count(*), count(h.name) FROM pragma_index_list('entries') AS l "
                            "JOIN pragma_index_xinfo(l.name) AS x ON x.seqno = 0 "
                            "LEFT JOIN pragma_index_xinfo(l.name) AS h ON h.seqno = 1 "
                            "AND h.name = 'normalized_headword' AND h.coll = 'BINARY' "
                            "WHERE l.partial = 0 AND x.name = 'dictionary_group_id' AND x.coll = 'BINARY'",
                            row))
    return support;
  support.known = true;
  support.usable = row.size() == 2 && row[0] != "0";
  const auto headword = ReadColumn(db, "normalized_headword");
  support.headword_seeks = support.usable && row[1] != "0" && headword && headword->binary &&
                           sqlite::HasTextAffinity(headword->declared);
  return support;
}

}  // namespace quillix::db
