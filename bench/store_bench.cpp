// The store's lookups on a large generated dictionary, each next to the same
// SQL run through a bare SQLite C API loop (prepare once, bind, step, read
// the nine columns into strings) over the same words, hits and misses; and
// the whole lookup (duplicate sources included) with and without rendering.
//
//   QUILLIX_BENCH_DB=DIR build/store_bench    (default: the generated set of
//                                              $QUILLIX_BENCH_DATA, else
//                                              build/bench-data/gen)
//   QUILLIX_BENCH_WORDS=FILE                  (the words to look up, else
//                                              picked from the dictionary)
//
// One iteration runs the whole word list; the rate counter is lookups per
// second. bench/store.py runs it for `make bench` and prints the ratios.
// The peak resident set size is printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/entry_order.h"
#include "db/statements.h"
#include "db/store.h"
#include "lookup/lookup.h"
#include "render/terminal.h"

namespace {

using quillix::Context;
using quillix::db::Store;

constexpr std::int64_t kLimit = 20;

struct Lookup {
  std::string group;
  std::string term;
};

struct Workload {
  // Prefixes: English ones of three letters, Korean ones of two syllables.
  std::vector<Lookup> exact, prefix_en, prefix_ko, meaning;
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
        // Every third word, shortened: Korean to two syllables (6 bytes),
        // English to its first 3 letters.
        if (w.exact.size() % 3 != 1) continue;
        if (std::string_view(group) == "en-ko" && word.size() >= 3)
          w.prefix_en.push_back({group, word.substr(0, 3)});
        if (std::string_view(group) == "ko-en" && word.size() >= 6)
          w.prefix_ko.push_back({group, word.substr(0, 6)});
      }
      sqlite3_finalize(s);
    }
  }
  for (const char* miss : {"zqxjvw", "qqqzzk", "뷁뷁뷁뷁", "똠뷁"}) {
    w.exact.push_back({"ko-en", miss});
    w.exact.push_back({"en-ko", miss});
  }
  w.prefix_en.push_back({"en-ko", "zqxjvw"});
  for (const char* word :
       {"apple", "water", "dictionary", "school", "history", "family", "go", "eat", "zqxjvw"})
    w.meaning.push_back({"ko-en", word});
  for (std::size_t i = 0; i < 8 && i < w.exact.size(); ++i)
    if (w.exact[i].group == "ko-en") w.meaning.push_back({"en-ko", w.exact[i].term});
  w.meaning.push_back({"en-ko", "뷁뷁뷁뷁"});
  return w;
}

// The workload from a file (QUILLIX_BENCH_WORDS), one lookup a line:
// exact|prefix_en|prefix_ko|meaning TAB group TAB term. bench/store.py writes
// one for dictionaries whose groups differ from the generated ones; there the
// second prefix list holds other headwords than Korean ones.
Workload ReadWorkload(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "store_bench: cannot read %s\n", path);
    std::exit(1);
  }
  Workload w;
  const std::map<std::string, std::vector<Lookup>*> lists = {
      {"exact", &w.exact}, {"prefix_en", &w.prefix_en}, {"prefix_ko", &w.prefix_ko}, {"meaning", &w.meaning}};
  for (std::string line; std::getline(in, line);) {
    const auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    const auto list = tab2 == std::string::npos ? lists.end() : lists.find(line.substr(0, tab1));
    if (list == lists.end()) {
      std::fprintf(stderr, "store_bench: %s: bad line: %s\n", path, line.c_str());
      std::exit(1);
    }
    list->second->push_back({line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return w;
}

// lookups: per second; rows: returned by the last pass over the list.
void SetCounters(benchmark::State& state, std::size_t words, std::size_t rows) {
  state.counters["lookups"] = benchmark::Counter(
      static_cast<double>(words * static_cast<std::size_t>(state.iterations())), benchmark::Counter::kIsRate);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["words"] = static_cast<double>(words);
  state.counters["peak_MiB"] = PeakRssMiB();
}

enum class Kind { kExact, kPrefixEn, kPrefixKo, kMeaningFast, kMeaningRanked };

const std::vector<Lookup>& Words(const Workload& w, Kind k) {
  switch (k) {
    case Kind::kExact:
      return w.exact;
    case Kind::kPrefixEn:
      return w.prefix_en;
    case Kind::kPrefixKo:
      return w.prefix_ko;
    default:
      return w.meaning;
  }
}

bool IsPrefix(Kind k) { return k == Kind::kPrefixEn || k == Kind::kPrefixKo; }

void RunStore(benchmark::State& state, const Store& store, const Workload& w, Kind k) {
  const auto& words = Words(w, k);
  const Context ctx = Context::Background();
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const Lookup& l : words) {
      auto r = k == Kind::kExact ? store.Exact(ctx, l.group, l.term, kLimit, "")
               : IsPrefix(k)     ? store.Prefix(ctx, l.group, l.term, kLimit, "")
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
  const std::string& sql = k == Kind::kExact ? quillix::db::ExactSql(false)
                           : IsPrefix(k)     ? quillix::db::PrefixSql(false)
                                             : quillix::db::MeaningSql(false, fast);
  const std::int64_t n =
      k == Kind::kExact || IsPrefix(k) ? kLimit : quillix::db::MeaningCandidates(kLimit, fast);
  const bool meaning = k == Kind::kMeaningFast || k == Kind::kMeaningRanked;
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const Lookup& l : words)
      rows += meaning ? bare.Run(sql, l.term, l.group, n) : bare.Run(sql, l.group, l.term, n);
  }
  SetCounters(state, words.size(), rows);
}

// The whole lookup of the front ends (entries and duplicate sources), and
// with `render` its printing in a mode: their difference is the formatting
// share of a lookup.
void RunFind(benchmark::State& state, const Store& store, const Workload& w, Kind k,
             std::optional<quillix::render::OutputMode> render) {
  const auto& words = Words(w, k);
  const Context ctx = Context::Background();
  std::string out;
  for (auto _ : state) {
    for (const Lookup& l : words) {
      quillix::lookup::Request request{.group = l.group, .term = l.term, .limit = kLimit};
      request.kind = k == Kind::kExact ? quillix::lookup::Kind::kExact
                     : IsPrefix(k)     ? quillix::lookup::Kind::kPrefix
                                       : quillix::lookup::Kind::kMeaning;
      request.ranked = k == Kind::kMeaningRanked;
      auto outcome = quillix::lookup::Find(ctx, store, request);
      if (!outcome) {
        state.SkipWithError(outcome.error().message().c_str());
        return;
      }
      if (render) {
        out.clear();
        (void)quillix::render::AppendEntries(*outcome, *render, out);
        benchmark::DoNotOptimize(out.data());
      }
      benchmark::DoNotOptimize(outcome);
    }
  }
  SetCounters(state, words.size(), 0);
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
  const char* data = std::getenv("QUILLIX_BENCH_DATA");
  const std::string path = env && *env     ? env
                           : data && *data ? std::string(data) + "/gen"
                                           : std::string("build/bench-data/gen");
  if (!std::filesystem::exists(path)) {
    std::printf("store_bench: skipped: no dictionary at %s (make one with `make bench`)\n", path.c_str());
    return 0;
  }
  auto store = Store::Open(path);
  if (!store) {
    std::fprintf(stderr, "store_bench: %s\n", store.error().message().c_str());
    return 1;
  }
  Bare bare(DatabaseFiles(path));
  const char* words = std::getenv("QUILLIX_BENCH_WORDS");
  const Workload work = words && *words ? ReadWorkload(words) : MakeWorkload(bare);
  std::printf("store_bench: %s, %zu files, %zu exact / %zu + %zu prefix / %zu meaning words\n", path.c_str(),
              (*store)->size(), work.exact.size(), work.prefix_en.size(), work.prefix_ko.size(),
              work.meaning.size());

  const std::pair<const char*, Kind> kinds[] = {{"Exact", Kind::kExact},
                                                {"PrefixEn3", Kind::kPrefixEn},
                                                {"PrefixKo2", Kind::kPrefixKo},
                                                {"MeaningFast", Kind::kMeaningFast},
                                                {"MeaningRanked", Kind::kMeaningRanked}};
  const auto add = [](const std::string& name, auto run) {
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min);
  };
  using quillix::render::OutputMode;
  for (const auto& [name, kind] : kinds) {
    add(std::string(name) + "/store", [&, kind](benchmark::State& s) { RunStore(s, **store, work, kind); });
    add(std::string(name) + "/bare", [&, kind](benchmark::State& s) { RunBare(s, bare, work, kind); });
    if (kind != Kind::kExact && kind != Kind::kMeaningFast) continue;
    add(std::string(name) + "/find", [&, kind](benchmark::State& s) { RunFind(s, **store, work, kind, {}); });
    for (const auto& [mode_name, mode] :
         {std::pair{"plain", OutputMode::kPlain}, {"rich", OutputMode::kRich}, {"json", OutputMode::kJson}})
      add(std::string(name) + "/find+" + mode_name,
          [&, kind, mode](benchmark::State& s) { RunFind(s, **store, work, kind, mode); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak RSS: %.1f MiB\n", PeakRssMiB());
  return 0;
}
