// The time SQLite takes to take in a full-text query, by the query's shape
// and its number of terms: the numbers behind the bounds of
// lookup::CheckFullTextQuery. SQLite builds a query's expression inside one
// step of the statement, where no progress handler runs, so neither a
// deadline nor a cancellation can stop it: only the size of the query
// bounds it.
//
//   build/fts_query_bench            # each shape up to 1 s per query
//   build/fts_query_bench 0.2        # up to 0.2 s per query
//
// The table is an in-memory FTS5 index of the dictionaries' shape holding a
// few rows, so the time is the parse and set-up of the query, not the
// search. Each query runs until 50 ms have passed (at least 3 times); the
// median is printed in milliseconds, with the time of the bounds check of
// the same text, and whether the check lets it through.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/query_bounds.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "fts_query_bench: %s\n", why.c_str());
  std::exit(1);
}

sqlite3* MakeIndex() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) Die("open");
  const char* sql =
      "CREATE VIRTUAL TABLE entries_fts USING fts5(headword, definition_text);"
      "INSERT INTO entries_fts VALUES ('cat', 'a small animal'), ('dog', 'a cat chaser'),"
      " ('사전', '단어의 뜻'), ('word', 'what a dictionary holds');";
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
  return db;
}

// Milliseconds of one run of `fn`, the median of as many runs as fit in
// 50 ms (at least 3).
double MedianMs(const std::function<void()>& fn) {
  std::vector<double> runs;
  const auto until = Clock::now() + std::chrono::milliseconds(50);
  while (runs.size() < 3 || (Clock::now() < until && runs.size() < 1000)) {
    const auto t0 = Clock::now();
    fn();
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

struct Shape {
  const char* name;
  std::function<std::string(int terms)> make;
};

// `first`, then n - 1 times `more`, between `open` and `close`.
std::string Repeat(int n, std::string_view first, std::string_view more, std::string_view open = "",
                   std::string_view close = "") {
  std::string s(open);
  s.append(first);
  for (int i = 1; i < n; ++i) s.append(more);
  s.append(close);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const double max_ms = (argc > 1 ? std::atof(argv[1]) : 1.0) * 1000;
  sqlite3* db = MakeIndex();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT rowid FROM entries_fts WHERE entries_fts MATCH ? LIMIT 100", -1, &stmt,
                         nullptr) != SQLITE_OK)
    Die(sqlite3_errmsg(db));

  const std::vector<Shape> shapes = {
      {"a OR a", [](int n) { return Repeat(n, "cat", " OR cat"); }},
      {"a AND a", [](int n) { return Repeat(n, "cat", " AND cat"); }},
      {"a a (implicit AND)", [](int n) { return Repeat(n, "cat", " cat"); }},
      {"a NOT a", [](int n) { return Repeat(n, "cat", " NOT cat"); }},
      {"\"a a\" (phrase)", [](int n) { return Repeat(n, "cat", " cat", "\"", "\""); }},
      {"\"a.a\" (phrase, punctuation)", [](int n) { return Repeat(n, "cat", ".cat", "\"", "\""); }},
      {"NEAR(a a)", [](int n) { return Repeat(n, "cat", " cat", "NEAR(", ")"); }},
      {"a* OR a*", [](int n) { return Repeat(n, "c*", " OR c*"); }},
      {"(a OR a) AND ...", [](int n) { return Repeat(n / 2, "(cat OR dog)", " AND (cat OR dog)"); }},
      {"\"\" \"\" (empty phrases)", [](int n) { return Repeat(n, "\"\"", " \"\""); }},
      {"one long word", [](int n) { return std::string(static_cast<std::size_t>(n) * 4, 'c'); }},
  };

  std::printf("%-30s %8s %9s %10s %10s %s\n", "shape", "terms", "bytes", "sqlite ms", "check ms", "check");
  for (const Shape& shape : shapes) {
    for (int n = 16; n <= (1 << 20); n *= 2) {
      const std::string query = shape.make(n);
      int rc = SQLITE_OK;
      const double ms = MedianMs([&] {
        sqlite3_bind_text(stmt, 1, query.data(), static_cast<int>(query.size()), SQLITE_STATIC);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
      });
      quillix::Status verdict;
      const double check_ms = MedianMs([&] { verdict = quillix::lookup::CheckFullTextQuery(query); });
      std::printf("%-30s %8d %9zu %10.3f %10.4f %s%s\n", shape.name, n, query.size(), ms, check_ms,
                  verdict ? "passes" : "refused", rc == SQLITE_DONE ? "" : " (sqlite error)");
      std::fflush(stdout);
      if (ms > max_ms) break;
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return 0;
}
