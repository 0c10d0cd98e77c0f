// Writing the dictionary file. Each entry the readers hand on becomes a row
// of a temporary table at once (on disk, like everything SQLite sorts here,
// so memory stays small whatever the inputs' size). At the end a source's
// repeated headwords are merged into one row, every headword gets one
// entries row whose text is that of the source the duplicates view shows
// first, a headword that several sources have keeps each source's row in
// raw_entries (no other rows: only shared entries are expanded), both in
// headword order, and the full-text index and the planner statistics are
// built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "db/sqlite.h"
#include "import/sink.h"

namespace quillix::import {

// A dictionary group and its languages: "ko-en" is Korean to English.
struct Group {
  std::string id;
  std::string source_language;
  std::string target_language;
};

// "SOURCE-TARGET", two language tags without blanks.
Result<Group> ParseGroup(std::string_view text);

struct Totals {
  std::int64_t entries = 0;
  std::int64_t sources = 0;
  std::int64_t skipped = 0;
};

class Writer final : public EntrySink {
 public:
  // Creates the schema in the new, empty database file at `path`; every
  // row gets `group` and the licence tag `license`. Every statement fails
  // (interrupted) once `ctx`, which must outlive the writer, is done.
  static Result<std::unique_ptr<Writer>> Create(const std::string& path, Group group, std::string license,
                                                const Context& ctx, ProgressBar* progress);
  ~Writer() override;

  // The entries that follow come from the source dictionary `name`, read
  // from `path` (inputs with the same name are one source).
  void BeginInput(std::string_view name, std::string_view path);

  Status Add(std::uint64_t seq, std::string_view headword, std::string_view text) override;
  Status AddSynonym(std::string_view headword, std::uint64_t target) override;
  void Skip() override { ++skipped_; }

  // Merges repeated headwords, writes entries, builds the full-text index,
  // runs ANALYZE and closes the file.
  Result<Totals> Finish();

 private:
  Writer(db::sqlite::Database db, Group group, std::string license, ProgressBar* progress);
  Status Prepare();
  // Sets trimmed_ and normalized_; false for a blank headword.
  Result<bool> Headword(std::string_view headword);
  // One row of the temporary table; `seq` 0 for none.
  Status Insert(std::int64_t seq, std::size_t source, std::string_view text, std::int64_t bad);
  Status ResolveSynonyms();
  Status MergeRepeats();
  // "FILE: "HEADWORD"" of a row of the temporary table, for an error.
  std::string RowName(std::int64_t id);
  Status WriteEntries();

  db::sqlite::Database db_;
  Group group_;
  std::string license_;
  ProgressBar* progress_;
  const Context* ctx_ = nullptr;
  db::sqlite::Statement head_;
  db::sqlite::Statement synonym_;

  std::vector<std::string> sources_;
  std::vector<std::string> source_paths_;  // the first input of each
  std::size_t source_ = 0;
  std::int64_t base_ = 1;  // key of the input's entry 0
  std::int64_t next_base_ = 1;
  std::int64_t added_ = 0;
  std::int64_t synonyms_ = 0;
  std::int64_t skipped_ = 0;
  std::int64_t entries_ = 0;

  std::string trimmed_;
  std::string normalized_;
  std::string clean_;
  std::string spare_;  // MakeValid's buffer
};

}  // namespace quillix::import
