// The set of open dictionary databases and every statement run on them.
// The store knows nothing of output: callers get plain records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/entry.h"

namespace quillix::db {

enum class EntryOrder;  // db/entry_order.h
class BestEntries;      // db/entry_order.h
struct FileStamp;       // db/db_file.h

// What becomes of the pages SQLite reads into memory.
enum class PageCache {
  // Kept (up to SQLite's cache size) for the next lookups: servers.
  kKeep,
  // A small cache, freed as soon as a database's rows are read, so that
  // page reads reuse memory instead of the process touching fresh pages: for
  // a process that runs one lookup, where a page is seldom read twice.
  kFreeAfterRead,
};

// The handles per database of a server, whose lookups run side by side:
// one per core, up to eight (more measured no faster on fifteen cores).
std::size_t ServingHandles();

namespace internal {
struct Query;  // one SQL text and its positional arguments
}  // namespace internal

// The normalised headwords of one group in one database, each distinct one
// once, as Store::WalkHeadwords hands them out.
class HeadwordCursor {
 public:
  virtual ~HeadwordCursor() = default;
  // True: the headwords come in byte order and Seek skips to any key. False
  // (no index of the database serves the seeks): they come in no particular
  // order, and only Next may be used.
  virtual bool ordered() const = 0;
  // Moves to the first headword at or above `from` in byte order, which lies
  // above the current headword (anywhere, on a fresh cursor); false when
  // there is none. Ordered cursors only.
  virtual Result<bool> Seek(std::string_view from) = 0;
  // Moves to the next headword (the first, on a fresh cursor); false after
  // the last.
  virtual Result<bool> Next() = 0;
  // The current headword, valid until the next move.
  virtual std::string_view headword() const = 0;
  // The index seeks made so far (a Seek that could step there is none).
  virtual std::size_t seeks() const = 0;
};

class Store {
 public:
  // A database file, or every "*.db" entry of a directory in byte order.
  // Up to `handles` lookups read one database side by side, each on an
  // SQLite handle of its own (all opened here); more wait for a free one.
  static Result<std::unique_ptr<Store>> Open(const std::string& path, PageCache cache = PageCache::kKeep,
                                             std::size_t handles = 1);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Closes every handle; the first failure is returned. Idempotent.
  Status Close();

  std::size_t size() const;

  // The stamp of database `db` (below size()) as its path shows it now: one
  // stat of the file and one of its log. A file replaced by rename shows the
  // new file, which the handles opened before keep reading the old one.
  FileStamp Stamp(std::size_t db) const;

  // Sorted distinct dictionary_group_id values of all databases.
  Result<std::vector<std::string>> Groups(const Context& ctx) const;

  Result<std::vector<Entry>> Exact(const Context& ctx, std::string_view group, std::string_view term,
                                   std::int64_t limit, std::string_view source_prefix) const;
  Result<std::vector<Entry>> Prefix(const Context& ctx, std::string_view group, std::string_view term,
                                    std::int64_t limit, std::string_view source_prefix) const;
  Result<std::vector<Entry>> Meaning(const Context& ctx, std::string_view group, std::string_view query,
                                     std::int64_t limit, bool fast, std::string_view source_prefix) const;

  // Hands `walk` a cursor over the normalised headwords of `group` in each
  // database, in store order, each within one read transaction; the first
  // failure (walk's own, unchanged) ends the walk. Headwords that are not
  // text (BLOBs, and numbers in a column without TEXT affinity) are left out:
  // Exact compares terms as text, so it never finds them.
  Status WalkHeadwords(const Context& ctx, std::string_view group,
                       const std::function<Status(std::size_t, HeadwordCursor&)>& walk) const;
  // WalkHeadwords on database `db` (below size()) alone.
  Status WalkHeadwordsOf(const Context& ctx, std::string_view group, std::size_t db,
                         const std::function<Status(HeadwordCursor&)>& walk) const;

  // For each distinct headword h of `by_db` (by_db[i]: the normalised
  // headwords to look for in database i), the entry that Exact(group, h,
  // limit, source_prefix) lists first (entries equal in its order: the first
  // read), from the databases that list h; in no particular order. A
  // headword with no entry that passes the source filter has none.
  Result<std::vector<Entry>> FirstExactEntries(const Context& ctx, std::string_view group,
                                               std::span<const std::vector<std::string>> by_db,
                                               std::string_view source_prefix) const;

  // The duplicates of each of `entries` (the `raw_entries` rows of its
  // group, languages and normalised headword in its own database, db_index,
  // that pass the source filter of the lookups; best source first), with one
  // read transaction per database. The entries before `failed_at` have their
  // duplicates; the query of entries[failed_at] failed with `error`
  // (failed_at is entries.size() when none failed).
  struct DuplicateBatch {
    std::vector<std::vector<DuplicateEntry>> found;
    std::size_t failed_at = 0;
    std::optional<Error> error;
  };
  DuplicateBatch DuplicatesForEntries(const Context& ctx, std::string_view source_prefix,
                                      std::span<const Entry* const> entries) const;

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  // Has read_db(i, best) offer the rows of database i, in store order, and
  // keeps the best `limit` rows of all in the given order.
  Result<std::vector<Entry>> QueryEntries(
      const Context& ctx, EntryOrder order, std::int64_t limit,
      const std::function<Status(std::size_t, BestEntries&)>& read_db) const;
  // One statement's rows on every database.
  Result<std::vector<Entry>> QueryEntries(const Context& ctx, const internal::Query& query, EntryOrder order,
                                          std::int64_t limit) const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillix::db
