// Near-miss suggestions beside the exact lookup of the same terms, on one
// store: lookup::NearMisses, walking the databases and walking the
// headwords in memory (lookup::HeadwordIndex, as the servers do), against
// lookup::Find (exact, duplicate sources included), per class of term (short
// or long, Latin or Hangul, a slip of a headword or a miss), with the index
// seeks and headwords read per term. The build of the headwords in memory,
// its time and size, is printed first on standard error.
//
//   QUILLIX_BENCH_DB=DIR QUILLIX_BENCH_WORDS=FILE build/suggest_bench
//   build/suggest_bench --once DIR GROUP TERM   (one suggestion list in a
//                                               fresh process, as a console
//                                               command would run it)
//
// FILE holds one "class<TAB>group<TAB>term" line per term (bench/suggest.py
// writes it); without it, a few terms of the sample dictionary. One
// iteration runs every term of a class.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/store.h"
#include "lookup/headword_index.h"
#include "lookup/lookup.h"
#include "lookup/near_misses.h"

namespace {

using namespace quillix;

constexpr std::int64_t kLimit = 20;

struct Term {
  std::string group, term;
};

std::map<std::string, std::vector<Term>> LoadTerms() {
  std::map<std::string, std::vector<Term>> classes;
  const char* path = std::getenv("QUILLIX_BENCH_WORDS");
  if (!path || !*path) {
    classes["sample"] = {{"ko-en", "사잔"}, {"ko-en", "가개"}, {"en-ko", "dictionery"}, {"en-ko", "rnu"}};
    return classes;
  }
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "suggest_bench: cannot read %s\n", path);
    std::exit(1);
  }
  for (std::string line; std::getline(in, line);) {
    const auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) {
      std::fprintf(stderr, "suggest_bench: %s: bad line: %s\n", path, line.c_str());
      std::exit(1);
    }
    classes[line.substr(0, tab1)].push_back({line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return classes;
}

std::unique_ptr<db::Store> OpenStore(const std::string& path, db::PageCache cache) {
  auto store = db::Store::Open(path, cache);
  if (!store) {
    std::fprintf(stderr, "suggest_bench: %s\n", store.error().message().c_str());
    std::exit(1);
  }
  return std::move(*store);
}

// terms: per class; seeks, headwords and found: per term.
void RunSuggest(benchmark::State& state, const db::Store& store, const lookup::HeadwordIndex* index,
                const std::vector<Term>& terms) {
  const Context ctx = Context::Background();
  lookup::NearMissWork work;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const Term& t : terms) {
      auto got = lookup::NearMisses(ctx, store, t.group, t.term, kLimit, "", index, &work);
      if (!got) {
        state.SkipWithError(got.error().message().c_str());
        return;
      }
      found += got->size();
      benchmark::DoNotOptimize(got);
    }
  }
  const auto per_term = static_cast<double>(terms.size() * static_cast<std::size_t>(state.iterations()));
  state.counters["terms"] = static_cast<double>(terms.size());
  state.counters["seeks"] = static_cast<double>(work.seeks) / per_term;
  state.counters["headwords"] = static_cast<double>(work.headwords) / per_term;
  state.counters["found"] = static_cast<double>(found) / per_term;
}

void RunExact(benchmark::State& state, const db::Store& store, const std::vector<Term>& terms) {
  const Context ctx = Context::Background();
  for (auto _ : state) {
    for (const Term& t : terms) {
      auto outcome = lookup::Find(
          ctx, store, {.kind = lookup::Kind::kExact, .group = t.group, .term = t.term, .limit = kLimit});
      if (!outcome) {
        state.SkipWithError(outcome.error().message().c_str());
        return;
      }
      benchmark::DoNotOptimize(outcome);
    }
  }
  state.counters["terms"] = static_cast<double>(terms.size());
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--once") == 0) {
    const auto store = OpenStore(argv[2], db::PageCache::kFreeAfterRead);
    auto got = lookup::NearMisses(Context::Background(), *store, argv[3], argv[4], kLimit, "");
    if (!got) {
      std::fprintf(stderr, "suggest_bench: %s\n", got.error().message().c_str());
      return 1;
    }
    for (const lookup::Suggestion& s : *got)
      std::printf("%s\t%lld\n", s.headword.c_str(), (long long)s.distance);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  const char* env = std::getenv("QUILLIX_BENCH_DB");
  const auto store = OpenStore(env && *env ? env : QUILLIX_BENCH_SAMPLE, db::PageCache::kKeep);
  const auto classes = LoadTerms();

  lookup::HeadwordIndex index(*store);
  const auto start = std::chrono::steady_clock::now();
  if (Status built = index.Build(Context::Background()); !built) {
    std::fprintf(stderr, "suggest_bench: %s\n", built.error().message().c_str());
    return 1;
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  const lookup::HeadwordIndex::Size size = index.size();
  std::fprintf(stderr, "headwords in memory: %zu groups, %zu keys, %zu bytes, built in %.1f ms\n",
               size.groups, size.keys, size.bytes, took.count());

  for (const auto& [name, terms] : classes) {
    benchmark::RegisterBenchmark(("Suggest/" + name).c_str(),
                                 [&](benchmark::State& s) { RunSuggest(s, *store, nullptr, terms); })
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min);
    benchmark::RegisterBenchmark(("SuggestInMemory/" + name).c_str(),
                                 [&](benchmark::State& s) { RunSuggest(s, *store, &index, terms); })
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min);
    benchmark::RegisterBenchmark(("Exact/" + name).c_str(),
                                 [&](benchmark::State& s) { RunExact(s, *store, terms); })
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Min);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
