// Writing the dictionary file: the readers' entries go into a staging table
// (a temporary one, on disk), and SQLite sorts them there, so memory stays
// small whatever the inputs' size. At the end one source's texts of one
// headword become one raw_entries row, each headword one entries row whose
// text is that of the source the duplicates view shows first, and the
// full-text index and the planner statistics are built.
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
  // row gets `group` and the licence tag `license`.
  static Result<std::unique_ptr<Writer>> Create(const std::string& path, Group group, std::string license,
                                                ProgressBar* progress);
  ~Writer() override;

  // The entries that follow come from the source dictionary `name`
  // (inputs with the same name are one source).
  void BeginInput(std::string_view name);

  Status Add(std::uint64_t seq, std::string_view headword, std::string_view text) override;
  Status AddSynonym(std::string_view headword, std::uint64_t target) override;
  void Skip() override { ++skipped_; }

  // Writes entries and raw_entries, builds the full-text index, runs
  // ANALYZE and closes the file.
  Result<Totals> Finish();

 private:
  Writer(db::sqlite::Database db, Group group, std::string license, ProgressBar* progress);
  Status Prepare();
  // The checked headword and its normalised form, or nothing for a blank one.
  Result<bool> Headword(std::string_view headword);
  Status ResolveSynonyms();
  Status MergeSources();
  Status WriteEntries();

  db::sqlite::Database db_;
  Group group_;
  std::string license_;
  ProgressBar* progress_;
  db::sqlite::Statement stage_;
  db::sqlite::Statement synonym_;

  std::vector<std::string> sources_;
  std::int64_t source_ = -1;
  std::int64_t base_ = 1;  // stage rowid of the input's entry 0
  std::int64_t next_base_ = 1;
  std::int64_t added_ = 0;
  std::int64_t synonyms_ = 0;
  std::int64_t skipped_ = 0;
  std::int64_t entries_ = 0;

  std::string trimmed_;
  std::string normalized_;
  std::string clean_;
};

}  // namespace quillix::import
