#include "db/store.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"
#include "db/connection.h"
#include "db/db_file.h"
#include "db/db_paths.h"
#include "db/entry_order.h"
#include "db/exact_rows.h"
#include "db/group_index.h"
#include "db/headword_cursor.h"
#include "db/prefix_ranges.h"
#include "db/statements.h"

namespace quillix::db {

struct Store::Impl {
  struct Db {
    std::string path;
    std::unique_ptr<Connection> conn;
    // Whether prefix lookups may scan index ranges here.
    PrefixRangeCheck prefix_ranges;
    // Whether exact lookups may read their rows unordered here.
    ExactPlanCheck exact_plan;
    // What index seeks serve here (kKnown and the bits below): read on first use.
    std::atomic<int> index_seeks{kUnknown};
  };
  static constexpr int kUnknown = 0;
  static constexpr int kKnown = 1, kGroupSeeks = 2, kHeadwordSeeks = 4;
  std::vector<std::unique_ptr<Db>> dbs;  // store order
  PageCache cache = PageCache::kKeep;

  // Database `i` has given its rows for the current lookup.
  void DoneReading(const Context& ctx, std::size_t i) {
    if (cache == PageCache::kFreeAfterRead)
      (void)dbs[i]->conn->Use(ctx, [](sqlite3* h) { sqlite3_db_release_memory(h); });
  }

  // What index seeks database `i` serves (kKnown and the seek bits), or
  // kUnknown when that could not be read (asked again next time).
  int IndexSeeks(const Context& ctx, std::size_t i) {
    Db& db = *dbs[i];
    if (const int known = db.index_seeks.load(std::memory_order_acquire); known != kUnknown) return known;
    GroupIndexSupport support;
    if (!db.conn->Use(ctx, [&](sqlite3* h) { support = ReadGroupIndexSupport(h); }) || !support.known)
      return kUnknown;
    const int bits =
        kKnown | (support.usable ? kGroupSeeks : 0) | (support.headword_seeks ? kHeadwordSeeks : 0);
    db.index_seeks.store(bits, std::memory_order_release);
    return bits;
  }

  // The statement that lists the groups of database `i`.
  const std::string& GroupsStatement(const Context& ctx, std::size_t i) {
    return IndexSeeks(ctx, i) & kGroupSeeks ? GroupsSkipScanSql() : GroupsSql();
  }
};

namespace internal {
struct Query {
  std::string_view sql;  // one of the fixed statement texts
  std::vector<sqlite::Arg> args;
};
}  // namespace internal

namespace {

// The page cache of a database in a process that runs one lookup.
constexpr int kOneLookupCacheKiB = 256;
// What a server keeps of a database's pages (SQLite's default cache size),
// shared by the database's handles, each keeping at least the second.
constexpr int kKeptCacheKiB = 2000;
constexpr int kLeastHandleCacheKiB = 256;

// The LIKE pattern of a source prefix, or nothing when the prefix is blank.
std::optional<std::string> SourcePattern(std::string_view source_prefix) {
  const std::string_view trimmed = utf8::TrimSpace(source_prefix);
  if (trimmed.empty()) return std::nullopt;
  return utf8::ToLower(trimmed) + "%";
}

// A lookup statement's arguments: two texts, the source pattern if any, the limit.
internal::Query LookupQuery(std::string_view sql, std::string_view first, std::string_view second,
                            std::string_view source_prefix, std::int64_t limit) {
  internal::Query q{sql, {std::string(first), std::string(second)}};
  if (auto pattern = SourcePattern(source_prefix)) q.args.emplace_back(std::move(*pattern));
  q.args.emplace_back(limit);
  return q;
}

bool Filtered(std::string_view source_prefix) { return !utf8::TrimSpace(source_prefix).empty(); }

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

std::size_t ServingHandles() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8); }

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() { (void)Close(); }

Result<std::unique_ptr<Store>> Store::Open(const std::string& path, PageCache cache, std::size_t handles) {
  auto paths = DatabasePaths(path);
  if (!paths) return Fail(std::move(paths.error()));
  auto impl = std::make_unique<Impl>();
  impl->cache = cache;
  for (const std::string& p : *paths) {
    auto file = InspectDatabaseFile(p);
    if (!file) return Wrap("open sqlite db (" + p + ")", std::move(file.error()));
    // Opening is the connection's first contact with the file; what fails
    // here is reported as a failed ping. Earlier handles close with `impl`.
    auto conn = Connection::Open(p, file->immutable, handles);
    if (!conn) return Wrap("ping sqlite db (" + p + ")", std::move(conn.error()));
    // Pages are not read twice in one lookup, except the few near the top of
    // each tree: a small cache recycles its memory instead of touching
    // fresh pages for every page read.
    if (cache == PageCache::kFreeAfterRead) {
      (*conn)->SetCacheKiB(kOneLookupCacheKiB);
    } else if (handles > 1) {
      // The handles of a file share what one would keep: the file's pages
      // are in the system's cache anyway, a handle's own saves only the copy.
      (*conn)->SetCacheKiB(std::max<int>(kLeastHandleCacheKiB, kKeptCacheKiB / static_cast<int>(handles)));
    }
    impl->dbs.push_back(std::make_unique<Impl::Db>());
    impl->dbs.back()->path = p;
    impl->dbs.back()->conn = std::move(*conn);
  }
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

Status Store::Close() {
  Status first;
  if (!impl_) return first;
  for (auto& db : impl_->dbs)
    if (Status st = db->conn->Close(); !st && first) first = std::move(st);
  return first;
}

std::size_t Store::size() const { return impl_->dbs.size(); }

FileStamp Store::Stamp(std::size_t db) const { return StampDatabaseFile(impl_->dbs[db]->path); }

Result<std::vector<std::string>> Store::Groups(const Context& ctx) const {
  std::vector<std::string> groups;
  for (std::size_t i = 0; i < impl_->dbs.size(); ++i) {
    auto& db = impl_->dbs[i];
    Status st = RunQuery(*db->conn, ctx, "query groups", impl_->GroupsStatement(ctx, i), {},
                         [&](const sqlite::Statement& row) -> Status {
                           std::string g;
                           if (Status read = row.TextInto(0, g); !read)
                             return Wrap("scan group", std::move(read.error()));
                           groups.push_back(std::move(g));
                           return {};
                         });
    if (!st) return Fail(std::move(st.error()));
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

Result<std::vector<Entry>> Store::QueryEntries(
    const Context& ctx, EntryOrder order, std::int64_t limit,
    const std::function<Status(std::size_t, BestEntries&)>& read_db) const {
  BestEntries best(order, limit);
  for (std::size_t i = 0; i < impl_->dbs.size(); ++i) {
    if (Status st = read_db(i, best); !st) return Fail(std::move(st.error()));
    impl_->DoneReading(ctx, i);
  }
  return best.Take();
}

Result<std::vector<Entry>> Store::QueryEntries(const Context& ctx, const internal::Query& query,
                                               EntryOrder order, std::int64_t limit) const {
  return QueryEntries(ctx, order, limit, [&](std::size_t i, BestEntries& best) {
    return OfferRows(*impl_->dbs[i]->conn, ctx, query.sql, query.args, best, i);
  });
}

Result<std::vector<Entry>> Store::Exact(const Context& ctx, std::string_view group, std::string_view term,
                                        std::int64_t limit, std::string_view source_prefix) const {
  const bool filtered = Filtered(source_prefix);
  const internal::Query query =
      LookupQuery(ExactSql(filtered), group, utf8::TrimSpace(term), source_prefix, limit);
  return QueryEntries(ctx, EntryOrder::kDefinitionQuality, limit, [&](std::size_t i, BestEntries& best) {
    Impl::Db& db = *impl_->dbs[i];
    // The plan check costs a process that runs one lookup about what the
    // unordered read saves it.
    if (impl_->cache == PageCache::kFreeAfterRead)
      return OfferRows(*db.conn, ctx, query.sql, query.args, best, i);
    return OfferExactRows(*db.conn, db.exact_plan, ctx, query.args, filtered, best, i);
  });
}

// Each database reads the index ranges of the term's spellings where they
// give the same rows as the plain statement (db/prefix_ranges.h), else runs
// the statement.
Result<std::vector<Entry>> Store::Prefix(const Context& ctx, std::string_view group, std::string_view term,
                                         std::int64_t limit, std::string_view source_prefix) const {
  const std::string_view trimmed = utf8::TrimSpace(term);
  const internal::Query plain =
      LookupQuery(PrefixSql(Filtered(source_prefix)), group, trimmed, source_prefix, limit);
  const auto ranged = PrefixRangeLookup::For(group, trimmed, limit, SourcePattern(source_prefix));
  return QueryEntries(ctx, EntryOrder::kHeadwordLength, limit, [&](std::size_t i, BestEntries& best) {
    Impl::Db& db = *impl_->dbs[i];
    if (ranged && db.prefix_ranges.Usable(ctx, *db.conn, ranged->pattern_bytes()))
      return ranged->Read(*db.conn, ctx, best, i);
    return OfferRows(*db.conn, ctx, plain.sql, plain.args, best, i);
  });
}

Result<std::vector<Entry>> Store::Meaning(const Context& ctx, std::string_view group, std::string_view query,
                                          std::int64_t limit, bool fast,
                                          std::string_view source_prefix) const {
  const internal::Query q = LookupQuery(MeaningSql(Filtered(source_prefix), fast), utf8::TrimSpace(query),
                                        group, source_prefix, MeaningCandidates(limit, fast));
  return QueryEntries(ctx, q, EntryOrder::kDefinitionQuality, limit);
}

Status Store::WalkHeadwords(const Context& ctx, std::string_view group,
                            const std::function<Status(std::size_t, HeadwordCursor&)>& walk) const {
  for (std::size_t i = 0; i < impl_->dbs.size(); ++i) {
    Status st = WalkHeadwordsOf(ctx, group, i, [&](HeadwordCursor& cursor) { return walk(i, cursor); });
    if (!st) return st;
  }
  return {};
}

Status Store::WalkHeadwordsOf(const Context& ctx, std::string_view group, std::size_t db,
                              const std::function<Status(HeadwordCursor&)>& walk) const {
  if (db >= impl_->dbs.size()) return Fail("query headwords: invalid db index");
  const bool indexed = impl_->IndexSeeks(ctx, db) & Impl::kHeadwordSeeks;
  bool began = false;
  Status st = impl_->dbs[db]->conn->Read(ctx, [&](ReadTransaction& tx) -> Status {
    began = true;
    const auto cursor = OpenHeadwordCursor(tx, ctx, group, indexed);
    return walk(*cursor);
  });
  if (!st && !began) return Wrap("query headwords", std::move(st.error()));
  if (!st) return st;
  impl_->DoneReading(ctx, db);
  return {};
}

Result<std::vector<Entry>> Store::FirstExactEntries(const Context& ctx, std::string_view group,
                                                    std::span<const std::vector<std::string>> by_db,
                                                    std::string_view source_prefix) const {
  const auto pattern = SourcePattern(source_prefix);
  const std::string& sql = ExactOfEachSql(pattern.has_value());
  // The best entry of each headword so far, kept in Exact's order.
  std::unordered_map<std::string, BestEntries, TextHash, std::equal_to<>> best;
  constexpr int kHeadwordColumn = 3;
  for (std::size_t i = 0; i < by_db.size() && i < impl_->dbs.size(); ++i) {
    if (by_db[i].empty()) continue;
    std::vector<sqlite::Arg> args{std::string(group), StringsJson(by_db[i])};
    if (pattern) args.emplace_back(*pattern);
    Status st = RunQuery(
        *impl_->dbs[i]->conn, ctx, "query entries", sql, args, [&](const sqlite::Statement& row) -> Status {
          auto key = row.Text(kHeadwordColumn);
          if (!key) return Wrap("scan entry", std::move(key.error()));
          auto it = best.find(*key);
          if (it == best.end())
            it = best.emplace(std::string(*key), BestEntries(EntryOrder::kDefinitionQuality, 1)).first;
          if (Status read = it->second.Offer(row, static_cast<int>(i)); !read)
            return Wrap("scan entry", std::move(read.error()));
          return {};
        });
    if (!st) return Fail(std::move(st.error()));
    impl_->DoneReading(ctx, i);
  }
  std::vector<Entry> entries;
  entries.reserve(best.size());
  for (auto& [key, kept] : best) entries.push_back(std::move(kept.Take().front()));
  return entries;
}

namespace {

// The raw rows of one entry, read through `source` (a read transaction).
template <class Source>
Result<std::vector<DuplicateEntry>> QueryDuplicates(Source& source, const Context& ctx,
                                                    const std::optional<std::string>& pattern,
                                                    const Entry& entry) {
  std::vector<sqlite::Arg> args{entry.group, entry.source_language, entry.target_language,
                                entry.normalized_headword};
  if (pattern) args.emplace_back(*pattern);
  // Sized for the sources the entry stands for; bounded so that a corrupt
  // overlap count cannot ask for an absurd allocation.
  constexpr std::int64_t kMaxReserve = 256;
  std::vector<DuplicateEntry> dups;
  dups.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(entry.overlap_count, 1, kMaxReserve)));
  Status st = RunQuery(source, ctx, "query duplicates", DuplicatesSql(pattern.has_value()), args,
                       [&](const sqlite::Statement& row) -> Status {
                         DuplicateEntry d;
                         Status read = row.TextInto(0, d.source_dict);
                         if (read) read = row.TextInto(1, d.definition);
                         if (!read) return Wrap("scan duplicate", std::move(read.error()));
                         dups.push_back(std::move(d));
                         return {};
                       });
  if (!st) return Fail(std::move(st.error()));
  return dups;
}

}  // namespace

Store::DuplicateBatch Store::DuplicatesForEntries(const Context& ctx, std::string_view source_prefix,
                                                  std::span<const Entry* const> entries) const {
  DuplicateBatch batch;
  batch.found.resize(entries.size());
  batch.failed_at = entries.size();
  const auto fail = [&](std::size_t i, Error e) {
    if (i < batch.failed_at) {
      batch.failed_at = i;
      batch.error = std::move(e);
    }
  };
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->db_index < 0 || static_cast<std::size_t>(entries[i]->db_index) >= impl_->dbs.size())
      fail(i, Error("invalid entry db index"));
  const auto pattern = SourcePattern(source_prefix);
  for (std::size_t d = 0; d < impl_->dbs.size(); ++d) {
    // A database stops at its first failure; only entries before the
    // earliest failure so far are worth reading.
    std::size_t next = 0;
    const auto next_of_db = [&] {
      while (next < batch.failed_at && entries[next]->db_index != static_cast<int>(d)) ++next;
      return next < batch.failed_at;
    };
    if (!next_of_db()) continue;
    bool began = false;
    Status st = impl_->dbs[d]->conn->Read(ctx, [&](ReadTransaction& tx) -> Status {
      began = true;
      for (; next_of_db(); ++next) {
        auto dups = QueryDuplicates(tx, ctx, pattern, *entries[next]);
        if (!dups) return Fail(std::move(dups.error()));
        batch.found[next] = std::move(*dups);
      }
      return {};
    });
    if (!st && !began) st = Wrap("query duplicates", std::move(st.error()));
    if (!st && next < entries.size()) fail(next, std::move(st.error()));
  }
  return batch;
}

}  // namespace quillix::db
