// Test fixtures: temporary directories and small SQLite databases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillix::testing {

// A fresh directory under $TMPDIR, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(std::string_view name) const;
  // Writes a file below the directory and returns its path.
  std::string Write(std::string_view name, std::string_view content) const;

 private:
  std::string path_;
};

// The names of the entries of a directory, sorted.
std::vector<std::string> EntryNames(const std::string& dir);

// Waits up to 10 s until `dir` holds the temporary file of a download or an
// import (".quillix-*") with data in it: the transfer or the import is
// under way.
bool WaitForPartFile(const std::string& dir);

// A word list (.tsv) of `entries` lines; 200000 keep an import busy for a
// good while.
std::string WordList(int entries);

// Creates (or extends) the SQLite database at `path` by running `sql`.
// Fails the current test on an SQL error.
void MakeDb(const std::string& path, std::string_view sql);

// Puts the database at `path` in WAL mode. With `sql`, also runs it and
// leaves what it wrote in the write-ahead log (the -wal and -shm files stay),
// as a writer that has not checkpointed yet would.
void MakeWal(const std::string& path, std::string_view sql = {});

// The dictionary schema of tools/schema.sql (tables entries, entries_fts,
// raw_entries and their indexes).
std::string_view DictionarySchema();

// The same without its NOT NULL constraints: the shape of a file written by
// another tool, which may hold NULLs the store must report.
std::string LooseDictionarySchema();

}  // namespace quillix::testing
