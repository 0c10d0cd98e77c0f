// The records a lookup reads from a dictionary database.
#pragma once

#include <cstdint>
#include <string>

namespace quillix::db {

// One row of `entries`, plus the index of the database it came from.
struct Entry {
  std::string group;
  std::string source_language;
  std::string target_language;
  std::string normalized_headword;
  std::string headword;
  std::string definition;
  std::string source_dict;
  std::string license_tag;
  std::int64_t overlap_count = 0;
  // The database the entry was read from, in store order (-1: none); set by
  // the store so that DuplicatesForEntries returns to the same file.
  int db_index = -1;
};

// One source dictionary's definition of a shared entry (`raw_entries`).
struct DuplicateEntry {
  std::string source_dict;
  std::string definition;
};

}  // namespace quillix::db
