// Dictionary forms: the load of each language's data (wall and CPU time,
// and how much the resident set grows) and one Of call per term once loaded,
// each next to bare libhunspell doing its part of the same work (the
// dictionary's constructor; stem() on the same terms, without a lock).
//
//   build/forms_bench [--benchmark_filter=Korean]
//
// Data: the installed hunspell-ko, hunspell-en-us and wordnet-base.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <hunspell.hxx>
#include <string>
#include <vector>

#include "forms/forms.h"

namespace {

using quillix::forms::DataPaths;
using quillix::forms::Forms;
using quillix::forms::Wait;

const std::vector<std::string> kKorean = {
    "사전을", "학교에서", "먹었다", "했습니다", "예뻤어요",   "아름다운", "도와",     "들어",
    "걸어서", "지어",     "나았다", "파래",     "그런",       "몰라",     "달라요",   "이르러",
    "푸르러", "퍼",       "나는",   "가세요",   "친구에게도", "공부했다", "사랑해요", "계세요",
    "물을",   "이름을",   "하는",   "가는",     "사전",       "학교"};
const std::vector<std::string> kEnglish = {
    "dictionaries", "boxes",    "churches",  "cats",    "running", "stopped", "making", "hoped",
    "ran",          "went",     "children",  "mice",    "geese",   "bigger",  "leaves", "singing",
    "emails",       "blogs",    "glasses",   "studied", "better",  "was",     "news",   "run",
    "children's",   "happiest", "travelled", "axes",    "thieves", "cat"};

// The resident set now, in MiB, once the memory freed before is handed back
// (so that an earlier load's freed memory does not hide this one's).
double RssMiB() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// A fresh Forms whose first lookup in `language` loads that language.
void Load(benchmark::State& state, const char* language, const std::string& term) {
  double growth = 0;
  for (auto _ : state) {
    const double before = RssMiB();
    Forms forms;
    benchmark::DoNotOptimize(forms.Of(language, term, Wait::kLoad));
    growth = std::max(growth, RssMiB() - before);
  }
  state.counters["rss_growth_MiB"] = growth;
}

// The reference: libhunspell's dictionary alone.
void LoadHunspell(benchmark::State& state, const char* name, const std::string& term) {
  const std::string base = DataPaths().hunspell_dir + "/" + name;
  double growth = 0;
  for (auto _ : state) {
    const double before = RssMiB();
    Hunspell hunspell((base + ".aff").c_str(), (base + ".dic").c_str());
    benchmark::DoNotOptimize(hunspell.stem(term));
    growth = std::max(growth, RssMiB() - before);
  }
  state.counters["rss_growth_MiB"] = growth;
}

void BM_LoadKorean(benchmark::State& state) { Load(state, "ko", kKorean[0]); }
void BM_LoadKoreanHunspellAlone(benchmark::State& state) { LoadHunspell(state, "ko", kKorean[0]); }
void BM_LoadEnglish(benchmark::State& state) { Load(state, "en", kEnglish[0]); }
void BM_LoadEnglishHunspellAlone(benchmark::State& state) { LoadHunspell(state, "en_US", kEnglish[0]); }
BENCHMARK(BM_LoadKorean)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_LoadKoreanHunspellAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_LoadEnglish)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_LoadEnglishHunspellAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One iteration looks up every term once; the items are terms.
void OfEach(benchmark::State& state, const char* language, const std::vector<std::string>& terms) {
  static Forms forms;
  for (const std::string& term : terms) forms.Of(language, term, Wait::kLoad);  // loaded before timing
  for (auto _ : state)
    for (const std::string& term : terms) benchmark::DoNotOptimize(forms.Of(language, term, Wait::kIfReady));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * terms.size()));
}

void StemEach(benchmark::State& state, const char* name, const std::vector<std::string>& terms) {
  const std::string base = DataPaths().hunspell_dir + "/" + name;
  Hunspell hunspell((base + ".aff").c_str(), (base + ".dic").c_str());
  for (auto _ : state)
    for (const std::string& term : terms) benchmark::DoNotOptimize(hunspell.stem(term));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * terms.size()));
}

void BM_OfKorean(benchmark::State& state) { OfEach(state, "ko", kKorean); }
void BM_StemKoreanHunspellAlone(benchmark::State& state) { StemEach(state, "ko", kKorean); }
void BM_OfEnglish(benchmark::State& state) { OfEach(state, "en", kEnglish); }
void BM_StemEnglishHunspellAlone(benchmark::State& state) { StemEach(state, "en_US", kEnglish); }
BENCHMARK(BM_OfKorean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StemKoreanHunspellAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OfEnglish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StemEnglishHunspellAlone)->Unit(benchmark::kMicrosecond);

// The analyses of words as they stand in prose, and of the longest and most
// crafted terms: their cost is bounded whatever the term, linear in its
// length up to the longest term analysed (256 bytes) and nothing beyond.
// The language data remember their answers, so each term is new to them:
// the prose are the labelled eojeol of tests/lookup/labelled/ko.tsv (run
// from the repository's root), each analysed once; the longest terms are
// made afresh each time.
std::vector<std::string> LabelledEojeol() {
  std::vector<std::string> words;
  std::ifstream in("tests/lookup/labelled/ko.tsv");
  for (std::string line; std::getline(in, line);) {
    std::string word = line.substr(0, line.find('\t'));
    while (!word.empty() && std::string_view(".,:;?!()").find(word.back()) != std::string_view::npos)
      word.pop_back();
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

Forms& Loaded() {
  static Forms forms;
  forms.Analyses("ko", "사전을", Wait::kLoad);
  return forms;
}

void BM_AnalysesKoreanProse(benchmark::State& state) {
  Forms& forms = Loaded();
  static const std::vector<std::string> words = LabelledEojeol();
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == words.size()) state.SkipWithError("more iterations than labelled eojeol");
    if (next == words.size()) break;
    benchmark::DoNotOptimize(forms.Analyses("ko", words[next++], Wait::kIfReady));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// A term of `bytes` bytes of Hangul syllables, different for each `n`.
std::string Made(std::size_t n, std::size_t bytes) {
  std::string out;
  std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u + 1;
  while (out.size() + 3 <= bytes) {
    x = x * 1103515245u + 12345u;
    const char32_t cp = 0xAC00 + (x >> 8) % 11172;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The longest term analysed: 80 syllables, then stacked particles (every
// split point a candidate).
void BM_AnalysesKoreanLongest(benchmark::State& state) {
  Forms& forms = Loaded();
  std::size_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string term = Made(n++, 240) + "에서부터는";
    state.ResumeTiming();
    benchmark::DoNotOptimize(forms.Analyses("ko", term, Wait::kIfReady));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// 4 KiB of Hangul, and a thousand particles in a row: past the bound.
void BM_AnalysesKorean4KiB(benchmark::State& state) {
  Forms& forms = Loaded();
  std::size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(forms.Analyses("ko", Made(n++, 4096), Wait::kIfReady));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
void BM_AnalysesKoreanThousandParticles(benchmark::State& state) {
  Forms& forms = Loaded();
  std::string term = "사전";
  for (int i = 0; i < 1000; ++i) term += "에서";
  for (auto _ : state) benchmark::DoNotOptimize(forms.Analyses("ko", term, Wait::kIfReady));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AnalysesKoreanProse)->Unit(benchmark::kMicrosecond)->Iterations(700);
BENCHMARK(BM_AnalysesKoreanLongest)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_AnalysesKorean4KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalysesKoreanThousandParticles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
