// The set of open dictionary databases and every statement run on them.
// The store knows nothing of output: callers get plain records.
#pragma once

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

// What becomes of the pages SQLite reads into memory.
enum class PageCache {
  // Kept (up to SQLite's cache size) for the next lookups: servers.
  kKeep,
  // A small cache, freed as soon as a database's rows are read, so that
  // page reads reuse memory instead of the process touching fresh pages: for
  // a process that runs one lookup, where a page is seldom read twice.
  kFreeAfterRead,
};

namespace internal {
struct Query;  // one SQL text and its positional arguments
}  // namespace internal

class Store {
 public:
  // A database file, or every "*.db" entry of a directory in byte order.
  static Result<std::unique_ptr<Store>> Open(const std::string& path, PageCache cache = PageCache::kKeep);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Closes every handle; the first failure is returned. Idempotent.
  Status Close();

  std::size_t size() const;

  // Sorted distinct dictionary_group_id values of all databases.
  Result<std::vector<std::string>> Groups(const Context& ctx) const;

  Result<std::vector<Entry>> Exact(const Context& ctx, std::string_view group, std::string_view term,
                                   std::int64_t limit, std::string_view source_prefix) const;
  Result<std::vector<Entry>> Prefix(const Context& ctx, std::string_view group, std::string_view term,
                                    std::int64_t limit, std::string_view source_prefix) const;
  Result<std::vector<Entry>> Meaning(const Context& ctx, std::string_view group, std::string_view query,
                                     std::int64_t limit, bool fast, std::string_view source_prefix) const;

  Result<std::vector<DuplicateEntry>> DuplicatesForEntry(const Context& ctx, std::string_view source_prefix,
                                                         const Entry& entry) const;

  // DuplicatesForEntry for each of `entries`, with one read transaction per
  // database. The entries before `failed_at` have their duplicates; the
  // query of entries[failed_at] failed with `error` (failed_at is
  // entries.size() when none failed).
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
