// The in-process reference for the REST server's /exact throughput: the
// same words through the lookup layer and the result records, without HTTP.
// bench/serve.sh runs it next to wrk against `quillix serve` on the same
// dictionary and word list and prints the ratio.
//
//   QUILLIX_BENCH_DB=DIR QUILLIX_BENCH_WORDS=FILE build/rest_exact_bench
//
// FILE holds one "group<TAB>term" line per lookup. Without the variables
// the sample dictionary and a few of its words are used. One iteration runs
// the whole list; the rate counter is lookups per second, summed over the
// benchmark's threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/store.h"
#include "lookup/lookup.h"
#include "render/records.h"

namespace {

using namespace quillix;

struct Word {
  std::string group, term;
};

std::vector<Word> LoadWords() {
  std::vector<Word> words;
  const char* path = std::getenv("QUILLIX_BENCH_WORDS");
  if (!path) return {{"ko-en", "사전"}, {"ko-en", "가게"}, {"en-ko", "dictionary"}, {"en-ko", "run"}};
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) words.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return words;
}

std::unique_ptr<db::Store> OpenStore() {
  const char* dir = std::getenv("QUILLIX_BENCH_DB");
  // Opened as `serve` opens it.
  auto store = db::Store::Open(dir ? dir : QUILLIX_BENCH_SAMPLE, db::PageCache::kKeep, db::ServingHandles());
  if (!store) {
    std::fprintf(stderr, "rest_exact_bench: %s\n", store.error().message().c_str());
    std::exit(1);
  }
  return std::move(*store);
}

void BM_ExactInProcess(benchmark::State& state) {
  static const auto store = OpenStore();  // thread-safe: lookups take handles of their own
  static const auto words = LoadWords();
  const Context ctx = Context::WithTimeout(Context::Background(), std::chrono::seconds(600));
  for (auto _ : state) {
    for (const Word& w : words) {
      auto outcome =
          lookup::Find(ctx, *store, {.kind = lookup::Kind::kExact, .group = w.group, .term = w.term});
      if (!outcome || outcome->error) state.SkipWithError("lookup failed");
      benchmark::DoNotOptimize(render::BuildEntryOutput(outcome->hits));
    }
  }
  state.counters["lookups_per_s"] =
      benchmark::Counter(static_cast<double>(words.size() * state.iterations()), benchmark::Counter::kIsRate);
}
// From one thread to as many as the machine has (doubling): the reference is
// the best of them; bench/serve.sh also prints the better of 1 and 2.
BENCHMARK(BM_ExactInProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ThreadRange(1, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));

}  // namespace

BENCHMARK_MAIN();
