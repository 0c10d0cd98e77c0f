// The store's lookups on a large generated dictionary, each next to the same
// SQL run through a bare SQLite C API loop (prepare once, bind, step, read
// the nine columns into strings) over the same words, hits and misses.
//
//   gen_dict --out /work/data-1m            # once
//   QUILLIX_BENCH_DB=/work/data-1m build/store_bench
//
// One iteration runs the whole word list; the rate counter is lookups per
// second. Target: every */store within 1.15x of its */bare. On a busy
// machine compare the "_min" rows of
//   store_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//               --benchmark_enable_random_interleaving=true
// The peak resident set size is printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/entry_order.h"
#include "db/statements.h"
#include "db/store.h"

namespace {

using quillix::Context;
using quillix::db::Store;

constexpr std::int64_t kLimit = 20;

struct Lookup {
  std::string group;
  std::string term;
};

struct Workload {
  std::vector<Lookup> exact, prefix, meaning;
};

double PeakRssMiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// The bare loop: one read-only connection per file and statements prepared
// once per text.
class Bare {
 public:
  explicit Bare(const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "store_bench: open %s: %s\n", p.c_str(), sqlite3_errmsg(db));
        std::exit(1);
      }
      dbs_.push_back(db);
    }
  }
  ~Bare() {
    for (auto& [sql, stmts] : stmts_)
      for (auto* s : stmts) sqlite3_finalize(s);
    for (auto* db : dbs_) sqlite3_close(db);
  }
  const std::vector<sqlite3*>& dbs() const { return dbs_; }

  struct Row {
    std::string cols[8];
    std::int64_t overlap;
  };

  // Runs `sql` with (text a, text b, integer n) on every file; returns the rows.
  std::size_t Run(const std::string& sql, const std::string& a, const std::string& b, std::int64_t n) {
    auto& stmts = stmts_[sql];
    if (stmts.empty())
      for (auto* db : dbs_) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
          std::fprintf(stderr, "store_bench: prepare: %s\n", sqlite3_errmsg(db));
          std::exit(1);
        }
        stmts.push_back(s);
      }
    rows_.clear();
    for (auto* s : stmts) {
      sqlite3_bind_text(s, 1, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
      sqlite3_bind_text(s, 2, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
      sqlite3_bind_int64(s, 3, n);
      while (sqlite3_step(s) == SQLITE_ROW) {
        Row& r = rows_.emplace_back();
        for (int c = 0; c < 8; ++c)
          r.cols[c].assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
        r.overlap = sqlite3_column_int64(s, 8);
      }
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
    return rows_.size();
  }

 private:
  std::vector<sqlite3*> dbs_;
  std::map<std::string, std::vector<sqlite3_stmt*>> stmts_;
  std::vector<Row> rows_;
};

// Headwords spread over every file and both groups, plus made-up misses.
Workload MakeWorkload(Bare& bare) {
  Workload w;
  for (const char* group : {"ko-en", "en-ko"}) {
    for (sqlite3* db : bare.dbs()) {
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(
          db,
          "SELECT normalized_headword FROM entries WHERE dictionary_group_id = ? AND id % 7919 = 1 "
          "LIMIT 10",
          -1, &s, nullptr);
      sqlite3_bind_text(s, 1, group, -1, SQLITE_STATIC);
      while (sqlite3_step(s) == SQLITE_ROW) {
        const std::string word = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        w.exact.push_back({group, word});
        // Every third word, shortened: Korean to its first syllable (3
        // bytes), English to its first 3 letters. LIKE cannot use the index
        // here, so each prefix lookup reads the whole group.
        if (w.exact.size() % 3 == 1) w.prefix.push_back({group, word.substr(0, 3)});
      }
      sqlite3_finalize(s);
    }
  }
  for (const char* miss : {"zqxjvw", "qqqzzk", "뷁뷁뷁뷁", "똠뷁"}) {
    w.exact.push_back({"ko-en", miss});
    w.exact.push_back({"en-ko", miss});
  }
  w.prefix.push_back({"en-ko", "zqxjvw"});
  for (const char* word :
       {"apple", "water", "dictionary", "school", "history", "family", "go", "eat", "zqxjvw"})
    w.meaning.push_back({"ko-en", word});
  for (std::size_t i = 0; i < 8 && i < w.exact.size(); ++i)
    if (w.exact[i].group == "ko-en") w.meaning.push_back({"en-ko", w.exact[i].term});
  w.meaning.push_back({"en-ko", "뷁뷁뷁뷁"});
  return w;
}

// lookups: per second; rows: returned by the last pass over the list.
void SetCounters(benchmark::State& state, std::size_t words, std::size_t rows) {
  state.counters["lookups"] = benchmark::Counter(
      static_cast<double>(words * static_cast<std::size_t>(state.iterations())), benchmark::Counter::kIsRate);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MiB"] = PeakRssMiB();
}

enum class Kind { kExact, kPrefix, kMeaningFast, kMeaningRanked };

const std::vector<Lookup>& Words(const Workload& w, Kind k) {
  return k == Kind::kExact ? w.exact : k == Kind::kPrefix ? w.prefix : w.meaning;
}

void RunStore(benchmark::State& state, const Store& store, const Workload& w, Kind k) {
  const auto& words = Words(w, k);
  const Context ctx = Context::Background();
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const Lookup& l : words) {
      auto r = k == Kind::kExact ? store.Exact(ctx, l.group, l.term, kLimit, "")
               : k == Kind::kPrefix
                   ? store.Prefix(ctx, l.group, l.term, kLimit, "")
                   : store.Meaning(ctx, l.group, l.term, kLimit, k == Kind::kMeaningFast, "");
      if (!r) {
        state.SkipWithError(r.error().message().c_str());
        return;
      }
      rows += r->size();
      benchmark::DoNotOptimize(r);
    }
  }
  SetCounters(state, words.size(), rows);
}

void RunBare(benchmark::State& state, Bare& bare, const Workload& w, Kind k) {
  const auto& words = Words(w, k);
  const bool fast = k == Kind::kMeaningFast;
  const std::string& sql = k == Kind::kExact    ? quillix::db::ExactSql(false)
                           : k == Kind::kPrefix ? quillix::db::PrefixSql(false)
                                                : quillix::db::MeaningSql(false, fast);
  const std::int64_t n =
      k == Kind::kExact || k == Kind::kPrefix ? kLimit : quillix::db::MeaningCandidates(kLimit, fast);
  const bool meaning = k == Kind::kMeaningFast || k == Kind::kMeaningRanked;
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const Lookup& l : words)
      rows += meaning ? bare.Run(sql, l.term, l.group, n) : bare.Run(sql, l.group, l.term, n);
  }
  SetCounters(state, words.size(), rows);
}

// With --benchmark_repetitions: the least time of the repetitions, the
// figure least disturbed by other work on the machine.
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::vector<std::string> DatabaseFiles(const std::string& path) {
  std::vector<std::string> files;
  if (!std::filesystem::is_directory(path)) return {path};
  for (const auto& e : std::filesystem::directory_iterator(path))
    if (e.path().filename().string().ends_with(".db")) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* env = std::getenv("QUILLIX_BENCH_DB");
  const std::string path = env && *env ? env : "/work/data-1m";
  if (!std::filesystem::exists(path)) {
    std::printf("store_bench: skipped: no dictionary at %s (make one with: gen_dict --out %s)\n",
                path.c_str(), path.c_str());
    return 0;
  }
  auto store = Store::Open(path);
  if (!store) {
    std::fprintf(stderr, "store_bench: %s\n", store.error().message().c_str());
    return 1;
  }
  Bare bare(DatabaseFiles(path));
  const Workload work = MakeWorkload(bare);
  std::printf("store_bench: %s, %zu files, %zu exact / %zu prefix / %zu meaning words\n", path.c_str(),
              (*store)->size(), work.exact.size(), work.prefix.size(), work.meaning.size());

  const std::pair<const char*, Kind> kinds[] = {{"Exact", Kind::kExact},
                                                {"Prefix", Kind::kPrefix},
                                                {"MeaningFast", Kind::kMeaningFast},
                                                {"MeaningRanked", Kind::kMeaningRanked}};
  for (const auto& [name, kind] : kinds) {
    benchmark::RegisterBenchmark((std::string(name) + "/store").c_str(),
                                 [&, kind](benchmark::State& s) { RunStore(s, **store, work, kind); })
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min);
    benchmark::RegisterBenchmark((std::string(name) + "/bare").c_str(),
                                 [&, kind](benchmark::State& s) { RunBare(s, bare, work, kind); })
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak RSS: %.1f MiB\n", PeakRssMiB());
  return 0;
}
