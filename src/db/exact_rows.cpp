#include "db/exact_rows.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db/statements.h"

namespace quillix::db {

namespace {

// Beyond this limit the rows are left to ExactSql: the unordered read holds
// every match it reads until the database is done.
constexpr std::int64_t kMostUnordered = 1000;

constexpr int kDefinitionColumn = 5;
constexpr int kOverlapColumn = 8;

// The detail lines of the plan of `sql`, or nothing when it cannot be read.
std::optional<std::vector<std::string>> PlanOf(sqlite3* db, const std::string& sql) {
  auto stmt = sqlite::Statement::Prepare(db, "EXPLAIN QUERY PLAN " + sql, 0);
  if (!stmt) return std::nullopt;
  std::vector<std::string> lines;
  for (;;) {
    auto more = stmt->Step();
    if (!more) return std::nullopt;
    if (!*more) return lines;
    auto detail = stmt->Text(3);
    if (!detail) return std::nullopt;
    lines.emplace_back(*detail);
  }
}

// A match read whole, with ExactSql's sort keys.
struct Staged {
  Entry entry;
  std::int64_t overlap;
  std::size_t definition_chars;
};

// The current row as a staged match; nothing when ExactSql's order for it
// is not an integer and a character count, or it could not be read (the
// database is then read with ExactSql, which gives its error).
std::optional<Staged> Stage(const sqlite::Statement& row, int db_index) {
  sqlite3_stmt* s = row.get();
  if (sqlite3_column_type(s, kOverlapColumn) != SQLITE_INTEGER ||
      sqlite3_column_type(s, kDefinitionColumn) != SQLITE_TEXT)
    return std::nullopt;
  Staged staged;
  Entry& e = staged.entry;
  std::string* text[] = {&e.group,    &e.source_language, &e.target_language, &e.normalized_headword,
                         &e.headword, &e.definition,      &e.source_dict,     &e.license_tag};
  for (int c = 0; c < 8; ++c)
    if (!row.TextInto(c, *text[c])) return std::nullopt;
  e.overlap_count = staged.overlap = sqlite3_column_int64(s, kOverlapColumn);
  e.db_index = db_index;
  staged.definition_chars = SqliteTextLength(e.definition);
  return staged;
}

}  // namespace

std::size_t SqliteTextLength(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++n) {
    const auto c = static_cast<unsigned char>(text[i++]);
    if (c >= 0xC0)
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return n;
}

bool ExactPlanCheck::Usable(const Context& ctx, Connection& conn, bool filtered) {
  std::atomic<int>& state = state_[filtered ? 1 : 0];
  if (state.load(std::memory_order_acquire) == kUnknown) {
    std::optional<std::vector<std::string>> ordered, unordered;
    if (!conn.Use(ctx, [&](sqlite3* h) {
          ordered = PlanOf(h, ExactSql(filtered));
          unordered = PlanOf(h, UnorderedExactSql(filtered));
        }))
      return false;
    if (!ordered || !unordered) return false;
    // One index search, then a sort of all it found.
    const bool same =
        unordered->size() == 1 && unordered->front().starts_with("SEARCH ") &&
        *ordered == std::vector<std::string>{unordered->front(), "USE TEMP B-TREE FOR ORDER BY"};
    state.store(same ? kUsable : kUnusable, std::memory_order_release);
  }
  return state.load(std::memory_order_acquire) == kUsable;
}

Status OfferExactRows(Connection& conn, ExactPlanCheck& check, const Context& ctx,
                      std::span<const sqlite::Arg> args, bool filtered, BestEntries& best,
                      std::size_t db_index) {
  const std::int64_t limit = std::get<std::int64_t>(args.back());
  if (limit <= 0 || limit > kMostUnordered || !check.Usable(ctx, conn, filtered))
    return OfferRows(conn, ctx, ExactSql(filtered), args, best, db_index);

  // One row more than the limit tells that ExactSql would choose.
  std::vector<sqlite::Arg> unordered_args(args.begin(), args.end());
  unordered_args.back() = limit + 1;
  std::vector<Staged> rows;
  bool ordered_needed = false;
  Status st = RunQuery(conn, ctx, "query entries", UnorderedExactSql(filtered), unordered_args,
                       [&](const sqlite::Statement& row) -> Status {
                         auto staged = Stage(row, static_cast<int>(db_index));
                         if (!staged || static_cast<std::int64_t>(rows.size()) == limit) {
                           ordered_needed = true;
                           return Fail("ordered read needed");  // ends the statement
                         }
                         rows.push_back(std::move(*staged));
                         return {};
                       });
  if (ordered_needed) return OfferRows(conn, ctx, ExactSql(filtered), args, best, db_index);
  if (!st) return st;
  // ExactSql's order (kExactOrder in db/statements.cpp); equal keys in the
  // index search's order, as SQLite's sort keeps them.
  std::stable_sort(rows.begin(), rows.end(), [](const Staged& a, const Staged& b) {
    if (a.overlap != b.overlap) return a.overlap > b.overlap;
    return a.definition_chars > b.definition_chars;
  });
  for (Staged& r : rows) best.Offer(std::move(r.entry));
  return {};
}

}  // namespace quillix::db
