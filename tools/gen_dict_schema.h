// The statements of tools/schema.sql, which stays the reference: a test
// checks that both create the same schema.
#pragma once

#include <string_view>

namespace quillix::gen {

// Sets up a plain table of entries, a full-text index over it and a table of raw entries for an
// empty SQLite database; with no IF NOT EXISTS, a second run fails. entries_fts keeps no copy of
// the text: it reads it from entries by id, and no trigger syncs the two, so code that writes
// entries must also update or rebuild the index. Neither key index is UNIQUE, so one headword may
// have several rows.
inline constexpr std::string_view kSchemaSql = R"sql(
CREATE TABLE entries (
  id                  INTEGER PRIMARY KEY,
  dictionary_group_id TEXT NOT NULL,
  source_language     TEXT NOT NULL,
  target_language     TEXT NOT NULL,
  normalized_headword TEXT NOT NULL,
  headword            TEXT NOT NULL,
  definition_text     TEXT NOT NULL,
  source_dict         TEXT NOT NULL,
  license_tag         TEXT NOT NULL,
  overlap_count       INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX idx_entries_group_norm ON entries(dictionary_group_id, normalized_headword);

CREATE VIRTUAL TABLE entries_fts USING fts5(
  headword, definition_text, content='entries', content_rowid='id'
);

CREATE TABLE raw_entries (
  id                  INTEGER PRIMARY KEY,
  dictionary_group_id TEXT NOT NULL,
  source_language     TEXT NOT NULL,
  target_language     TEXT NOT NULL,
  normalized_headword TEXT NOT NULL,
  source_dict         TEXT NOT NULL,
  definition_text     TEXT NOT NULL,
  bad_char_count      INTEGER NOT NULL DEFAULT 0,
  definition_len      INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_raw_entries_key
  ON raw_entries(dictionary_group_id, source_language, target_language, normalized_headword);
)sql";

}  // namespace quillix::gen
