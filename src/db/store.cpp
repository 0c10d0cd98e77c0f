#include "db/store.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "db/connection.h"
#include "db/db_paths.h"
#include "db/entry_order.h"
#include "db/statements.h"

namespace quillix::db {

struct Store::Impl {
  std::vector<std::unique_ptr<Connection>> dbs;  // store order
};

namespace internal {
struct Query {
  std::string_view sql;  // one of the fixed statement texts
  std::vector<sqlite::Arg> args;
  std::int64_t row_limit = 0;  // the statement's LIMIT per database
};
}  // namespace internal

namespace {

// The LIKE pattern of a source prefix, or nothing when the prefix is blank.
std::optional<std::string> SourcePattern(std::string_view source_prefix) {
  const std::string_view trimmed = utf8::TrimSpace(source_prefix);
  if (trimmed.empty()) return std::nullopt;
  return utf8::ToLower(trimmed) + "%";
}

constexpr std::string Entry::*kTextColumns[] = {
    &Entry::group,    &Entry::source_language, &Entry::target_language, &Entry::normalized_headword,
    &Entry::headword, &Entry::definition,      &Entry::source_dict,     &Entry::license_tag,
};
constexpr int kOverlapColumn = 8;

Status ReadEntry(const sqlite::Statement& row, Entry& e) {
  int col = 0;
  for (std::string Entry::*field : kTextColumns)
    if (Status st = row.TextInto(col++, e.*field); !st) return st;
  auto overlap = row.Int64(kOverlapColumn);
  if (!overlap) return Fail(std::move(overlap.error()));
  e.overlap_count = *overlap;
  return {};
}

// A lookup statement's arguments: two texts, the source pattern if any, the limit.
internal::Query LookupQuery(std::string_view sql, std::string_view first, std::string_view second,
                            std::string_view source_prefix, std::int64_t limit) {
  internal::Query q{sql, {std::string(first), std::string(second)}, limit};
  if (auto pattern = SourcePattern(source_prefix)) q.args.emplace_back(std::move(*pattern));
  q.args.emplace_back(limit);
  return q;
}

// Room for every database's LIMIT (bounded), so rows are never moved while
// they are read.
std::size_t ExpectedRows(std::int64_t row_limit, std::size_t dbs) {
  constexpr std::int64_t kMax = 1024;
  if (row_limit <= 0) return 0;
  const auto per_db = std::min(row_limit, kMax);
  return static_cast<std::size_t>(
      std::min(kMax, per_db * static_cast<std::int64_t>(std::min<std::size_t>(dbs, kMax))));
}

bool Filtered(std::string_view source_prefix) { return !utf8::TrimSpace(source_prefix).empty(); }

}  // namespace

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() { (void)Close(); }

Result<std::unique_ptr<Store>> Store::Open(const std::string& path) {
  auto paths = DatabasePaths(path);
  if (!paths) return Fail(std::move(paths.error()));
  auto impl = std::make_unique<Impl>();
  for (const std::string& p : *paths) {
    // Opening is the connection's first contact with the file; what fails
    // here is reported as a failed ping. Earlier handles close with `impl`.
    auto conn = Connection::Open(p);
    if (!conn) return Wrap("ping sqlite db (" + p + ")", std::move(conn.error()));
    impl->dbs.push_back(std::move(*conn));
  }
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

Status Store::Close() {
  Status first;
  if (!impl_) return first;
  for (auto& db : impl_->dbs)
    if (Status st = db->Close(); !st && first) first = std::move(st);
  return first;
}

std::size_t Store::size() const { return impl_->dbs.size(); }

Result<std::vector<std::string>> Store::Groups(const Context& ctx) const {
  std::vector<std::string> groups;
  for (auto& db : impl_->dbs) {
    Status st =
        RunQuery(*db, ctx, "query groups", GroupsSql(), {}, [&](const sqlite::Statement& row) -> Status {
          std::string g;
          if (Status read = row.TextInto(0, g); !read) return Wrap("scan group", std::move(read.error()));
          groups.push_back(std::move(g));
          return {};
        });
    if (!st) return Fail(std::move(st.error()));
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

Result<std::vector<Entry>> Store::QueryEntries(const Context& ctx, const internal::Query& query) const {
  std::vector<Entry> entries;
  entries.reserve(ExpectedRows(query.row_limit, impl_->dbs.size()));
  for (std::size_t i = 0; i < impl_->dbs.size(); ++i) {
    Status st = RunQuery(*impl_->dbs[i], ctx, "query entries", query.sql, query.args,
                         [&](const sqlite::Statement& row) -> Status {
                           Entry& e = entries.emplace_back();
                           if (Status read = ReadEntry(row, e); !read) {
                             entries.pop_back();
                             return Wrap("scan entry", std::move(read.error()));
                           }
                           e.db_index = static_cast<int>(i);
                           return {};
                         });
    if (!st) return Fail(std::move(st.error()));
  }
  return entries;
}

Result<std::vector<Entry>> Store::Exact(const Context& ctx, std::string_view group, std::string_view term,
                                        std::int64_t limit, std::string_view source_prefix) const {
  auto entries = QueryEntries(ctx, LookupQuery(ExactSql(Filtered(source_prefix)), group,
                                               utf8::TrimSpace(term), source_prefix, limit));
  if (entries) OrderByDefinitionQuality(*entries, limit);
  return entries;
}

Result<std::vector<Entry>> Store::Prefix(const Context& ctx, std::string_view group, std::string_view term,
                                         std::int64_t limit, std::string_view source_prefix) const {
  auto entries = QueryEntries(ctx, LookupQuery(PrefixSql(Filtered(source_prefix)), group,
                                               utf8::TrimSpace(term), source_prefix, limit));
  if (entries) OrderByHeadwordLength(*entries, limit);
  return entries;
}

Result<std::vector<Entry>> Store::Meaning(const Context& ctx, std::string_view group, std::string_view query,
                                          std::int64_t limit, bool fast,
                                          std::string_view source_prefix) const {
  auto entries =
      QueryEntries(ctx, LookupQuery(MeaningSql(Filtered(source_prefix), fast), utf8::TrimSpace(query), group,
                                    source_prefix, MeaningCandidates(limit, fast)));
  if (entries) OrderByDefinitionQuality(*entries, limit);
  return entries;
}

Result<std::vector<DuplicateEntry>> Store::DuplicatesForEntry(const Context& ctx,
                                                              std::string_view source_prefix,
                                                              const Entry& entry) const {
  if (entry.db_index < 0 || static_cast<std::size_t>(entry.db_index) >= impl_->dbs.size())
    return Fail("invalid entry db index");
  const auto pattern = SourcePattern(source_prefix);
  std::vector<sqlite::Arg> args{entry.group, entry.source_language, entry.target_language,
                                entry.normalized_headword};
  if (pattern) args.emplace_back(*pattern);

  // Sized for the sources the entry stands for; bounded so that a corrupt
  // overlap count cannot ask for an absurd allocation.
  constexpr std::int64_t kMaxReserve = 256;
  std::vector<DuplicateEntry> dups;
  dups.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(entry.overlap_count, 1, kMaxReserve)));
  Status st = RunQuery(*impl_->dbs[static_cast<std::size_t>(entry.db_index)], ctx, "query duplicates",
                       DuplicatesSql(pattern.has_value()), args, [&](const sqlite::Statement& row) -> Status {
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

}  // namespace quillix::db
