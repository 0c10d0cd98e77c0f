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

// One key of an index: its column and whether it compares as BINARY.
struct Key {
  std::string column;
  bool binary;
  bool operator==(const Key&) const = default;
};

std::string QuotedName(std::string_view name) {
  std::string q = "\"";
  for (const char c : name) q.append(c == '"' ? 2 : 1, c);
  return q + "\"";
}

// The full (not partial) indexes of `entries`, or nothing when they cannot
// be read. A name with a NUL in it cannot be asked about and is left out.
std::optional<std::vector<std::string>> FullIndexes(sqlite3* db) {
  auto stmt = sqlite::Statement::Prepare(db, "PRAGMA main.index_list(entries)", 0);
  if (!stmt) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    auto more = stmt->Step();
    if (!more) return std::nullopt;
    if (!*more) return names;
    auto name = stmt->Text(1);
    auto partial = stmt->Int64(4);
    if (!name || !partial) return std::nullopt;
    if (*partial == 0 && name->find('\0') == std::string_view::npos) names.emplace_back(*name);
  }
}

// The first two keys of index `name`, or nothing when they cannot be read.
std::optional<std::vector<Key>> FirstKeys(sqlite3* db, std::string_view name) {
  auto stmt = sqlite::Statement::Prepare(db, "PRAGMA main.index_xinfo(" + QuotedName(name) + ")", 0);
  if (!stmt) return std::nullopt;
  std::vector<Key> keys;
  while (keys.size() < 2) {
    auto more = stmt->Step();
    if (!more) return std::nullopt;
    if (!*more) break;
    // seqno, cid, name (NULL for the rowid or an expression), desc, coll, key
    const bool named = sqlite3_column_type(stmt->get(), 2) != SQLITE_NULL;
    auto column = named ? stmt->Text(2) : Result<std::string_view>(std::string_view());
    auto coll = stmt->Text(4);
    if (!column || !coll) return std::nullopt;
    keys.push_back({named ? std::string(*column) : std::string(),
                    sqlite3_stricmp(std::string(*coll).c_str(), "BINARY") == 0});
  }
  return keys;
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
  // Two small pragmas per index: a join over the pragma tables costs a
  // process that runs one lookup several times as much to prepare.
  auto indexes = FullIndexes(db);
  if (!indexes) return support;
  std::size_t group_first = 0, headword_second = 0;
  for (const std::string& index : *indexes) {
    auto keys = FirstKeys(db, index);
    if (!keys) return support;
    if (keys->size() < 1 || (*keys)[0] != Key{"dictionary_group_id", true}) continue;
    ++group_first;
    if (keys->size() >= 2 && (*keys)[1] == Key{"normalized_headword", true}) ++headword_second;
  }
  support.known = true;
  support.usable = group_first > 0;
  const auto headword = ReadColumn(db, "normalized_headword");
  support.headword_seeks = support.usable && headword_second > 0 && headword && headword->binary &&
                           sqlite::HasTextAffinity(headword->declared);
  return support;
}

}  // namespace quillix::db
