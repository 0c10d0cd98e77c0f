// Definition layout speed: realistic definitions, 1 MB definitions (ordinary
// and adversarial) in both forms, and formatting the definitions of one
// lookup next to the lookup itself on a generated dictionary
// (QUILLIX_BENCH_DB, default /work/data-1m; made by tools/gen_dict).
//
//   build/layout_bench [--benchmark_filter=Format20VsExact]
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/context.h"
#include "db/store.h"
#include "layout/layout.h"

namespace {

using quillix::layout::FormatDefinitionForOutput;

// Definitions in the markup of the source dictionaries: bold headwords,
// numbered senses, sub-entry headings, examples behind item markers, line
// break tags, character references and CDATA leftovers.
const std::vector<std::string> kDefinitions = {
    "<b>가다</b> 가다1 [동사] 1. go; move ▷ 학교에 가다 go to school ▷ 집에 가다 go home 2. (시간이) pass; "
    "elapse ▷ 시간이 빨리 간다 Time flies. ▫가다2 [보조동사] keep on (doing) ▷ 일이 잘 되어 간다 "
    "The work is going well.",
    "<b>사전</b> 사전1 [명사] [辭典] dictionary; lexicon ▷ 영한사전 an English-Korean dictionary ▷ "
    "사전을 찾다 look up (a word) in a dictionary ▫사전2 [명사] [事前] ─ 사전의 prior; previous ▷ 사전에 "
    "beforehand; in advance",
    "run [동사] 1. 달리다, 뛰다 ▷ He ran to the station. 그는 역까지 뛰어갔다.<br>2. 운영하다, 경영하다 ▷ "
    "run a hotel 호텔을 경영하다<br>3. (기계가) 돌아가다 ▷ The engine is running. 엔진이 돌아가고 있다.",
    "[명사] 1. water ▷ 물을 마시다 drink water ▷ 물이 끓다 water boils 2. (홍수) flood; inundation "
    "♣ 물 건너가다 be too late to do anything",
    "<b>먹다</b> 먹다1 [동사] eat; have; take ▷ 밥을 먹다 have a meal ▷ 약을 먹다 take medicine "
    "ᆞ 마음을 먹다 make up one's mind ▫먹다2 [동사] (귀가) become deaf ▷ 귀가 먹다 go deaf",
    "house [명사] (pl. houses) 1. 집, 주택 ▷ a two-story house 2층 집 2. 가정, 가족 ▷ The whole house "
    "was asleep. 온 집안 식구가 잠들어 있었다. ▶ keep house 살림을 하다 ▶ on the house 무료로",
    "<![CDATA[<b>아름답다</b> [형용사] beautiful; lovely; pretty ▷ 아름다운 경치 beautiful scenery "
    "▷ 아름다운 목소리 a sweet voice]]>",
    "good [형용사] (better; best) 1. 좋은, 훌륭한 ▷ a good book 좋은 책 2. 착한, 친절한 &amp; 상냥한 ▷ "
    "It's good of you to come. 와 주셔서 고맙습니다. 3. 유능한, 능숙한 ▷ She is good at English. 그녀는 "
    "영어를 잘한다.",
    "<b>하다</b> 하다1 [동사] do; make; perform ▷ 일을 하다 do work ▷ 공부를 하다 study ▫하다2 "
    "[보조동사] ─ 가게 하다 make (a person) go ▫하다3 [보조형용사] ─ 예쁘기도 하다 How pretty!",
    "time [명사] 1. 시간, 때 ▷ Time flies. 세월은 빠르다.<br/>2. 시각 ▷ What time is it? 몇 시입니까?"
    "<br/>3. …회, …번 ▷ three times a day 하루 세 번 ♣ in time 시간에 맞춰 ♣ on time 정각에",
    "[부사] very; really; quite ▷ 아주 좋다 It's very good. ▷ 정말 고맙습니다 Thank you very much.",
    "<b>보다</b> 보다1 [동사] 1. see; look at; watch ▷ 영화를 보다 see a movie 2. read ▷ 신문을 "
    "보다 read a newspaper 3. take (an examination) ▷ 시험을 보다 take an exam ▫보다2 [부사] more; "
    "further ▷ 보다 나은 생활 a better life",
    "light [명사] 1. 빛, 광선 ▷ the light of the sun 햇빛 2. 등불, 전등 ▷ turn on the light 불을 "
    "켜다 [형용사] 1. 밝은 2. 가벼운 ▷ a light box 가벼운 상자 [동사] (lit, lighted) 불을 붙이다",
    "&lt;문법&gt; [조사] ─ 이/가 subject particle ▷ 비가 온다 It rains. ▷ 꽃이 피었다 The flowers "
    "have bloomed.",
    "<b>크다</b> [형용사] 1. big; large; great ▷ 큰 집 a big house ▷ 키가 크다 be tall 2. (소리가) "
    "loud ▷ 큰 소리로 in a loud voice [동사] grow (up) ▷ 아이들이 쑥쑥 큰다 The children grow fast.",
    "make [동사] (made) 1. 만들다 ▷ make a box 상자를 만들다 2. …하게 하다 ▷ make a person happy 남을 "
    "행복하게 하다 3. 벌다 ▷ make money 돈을 벌다 ▶ make up 화장하다; 화해하다 ▶ make out 이해하다",
    "[명사] [學校] school ▷ 학교에 다니다 go to school; attend school ▷ 학교가 끝나다 school is over "
    "ᆞ 학교 교육 school education ᆞ 학교 생활 school life",
    "<b>알다</b> [동사] know; understand; realize ▷ 그를 안다 I know him. ▷ 알겠습니다 I see. &#8220;"
    "알다시피&#8221; as you know",
    "water [명사] 물 ▷ hot water 뜨거운 물 ▷ drinking water 식수 [동사] 물을 주다 ▷ water the "
    "flowers 꽃에 물을 주다&nbsp;&nbsp;(→ watery)",
    "<b>좋다</b> 좋다1 [형용사] 1. good; fine; nice ▷ 날씨가 좋다 The weather is fine. 2. like; be "
    "fond of ▷ 나는 음악이 좋다 I like music. ▫좋다2 [감탄사] Good!; All right!",
    "[명사] 1. 사람 person; man; human being ▷ 좋은 사람 a good person 2. 남 others ▷ 사람들 앞에서 "
    "in public ♣ 사람 살려! Help!",
    "friend [명사] 친구, 벗 ▷ a close friend 친한 친구 ▷ make friends with …와 친구가 되다 &#x2014; "
    "A friend in need is a friend indeed. 어려울 때 친구가 진정한 친구다.",
    "<b>오다</b> 오다1 [동사] come; arrive ▷ 봄이 왔다 Spring has come. ▷ 비가 온다 It is raining. "
    "▫오다2 [보조동사] ─ 해 오다 have been doing ▷ 10년 동안 일해 왔다 I have worked for ten years.",
    "[수사] one ▷ 하나, 둘, 셋 one, two, three ▷ 하나도 없다 There is none at all.",
    "open [형용사] 열린 ▷ an open door 열린 문 [동사] 1. 열다 ▷ open the window 창문을 열다 2. 개업하다 "
    "▷ The shop opens at nine. 가게는 9시에 연다.\r\n[명사] 야외 ▷ in the open 야외에서",
    "<b>말</b> 말1 [명사] word; speech; language ▷ 말을 하다 speak ▫말2 [명사] horse ▷ 말을 타다 "
    "ride a horse ▫말3 [명사] end ▷ 이달 말 the end of this month",
    "[형용사] 1. new ▷ 새 옷 new clothes 2. fresh ▷ 새 공기 fresh air ▶ 새해 복 많이 받으세요 Happy "
    "New Year!",
    "think [동사] (thought) 1. 생각하다 ▷ I think so. 그렇게 생각한다. 2. …라고 여기다 ▷ I thought him "
    "honest. 그가 정직하다고 여겼다. ▶ think about …에 대해 생각하다 ▶ think over 숙고하다",
    "<b>작다</b> [형용사] small; little; tiny ▷ 작은 집 a small house ▷ 키가 작다 be short ▷ 작은 "
    "소리로 in a low voice]]&gt;",
    "book [명사] 책 ▷ read a book 책을 읽다 [동사] 예약하다 ▷ book a room 방을 예약하다 &middot; "
    "booking [명사] 예약",
};

// Counts UTF-8 bytes, not characters, so a Hangul syllable adds 3. FormatAll turns the sum into
// throughput and BM_Format20VsExact reports it as def_bytes.
std::size_t TotalBytes(const std::vector<std::string>& texts) {
  std::size_t n = 0;
  for (const std::string& t : texts) n += t.size();
  return n;
}

// One iteration formats the whole list, so the time per iteration depends on the list's length;
// the two rates set after the loop are what can be compared between lists.
void FormatAll(benchmark::State& state, const std::vector<std::string>& texts, bool colour) {
  for (auto _ : state)
    for (const std::string& t : texts) benchmark::DoNotOptimize(FormatDefinitionForOutput(t, colour));
  // The totals are worked out once the loop has ended, so the counting is not timed. With 30 texts
  // and 100 iterations, the counter below starts from 3000 definitions, and kIsRate divides that
  // by the measured time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes(texts)));
  state.counters["defs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * texts.size()), benchmark::Counter::kIsRate);
}

void BM_FormatTypical(benchmark::State& state) { FormatAll(state, kDefinitions, state.range(0) != 0); }
// The argument arrives as state.range(0): 0 runs the list without colour, 1 with it.
BENCHMARK(BM_FormatTypical)->ArgName("colour")->Arg(0)->Arg(1);

// Every definition (entries and raw_entries) of the databases in a directory,
// at most `cap` of them: the bundled sample (QUILLIX_SAMPLE_DB, default
// build/sample) and the generated set (QUILLIX_BENCH_DB).
std::vector<std::string> DictionaryDefinitions(const char* env, const char* fallback, std::size_t cap) {
  // The fallback stands in for an unset variable only; a variable that is set is used as it is.
  const char* dir = std::getenv(env);
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code passed in, a directory that cannot be opened gives an end iterator instead
  // of an exception. The loop then does nothing and the caller gets an empty list.
  for (const auto& f : std::filesystem::directory_iterator(dir != nullptr ? dir : fallback, ec)) {
    if (f.path().extension() != ".db") continue;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The query names both tables, so a database lacking either one fails to prepare and adds
    // nothing, not even the rows of the table it has.
    if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(
            db, "SELECT definition_text FROM entries UNION ALL SELECT definition_text FROM raw_entries", -1,
            &stmt, nullptr) == SQLITE_OK) {
      // The cap is tested before the step, so no row is fetched just to be dropped. It counts over
      // all files together, because they share one output list.
      while (out.size() < cap && sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    // Both calls run on every path: SQLite usually hands back a handle even when opening fails,
    // and finalizing a null statement does nothing. The statement goes first, since sqlite3_close
    // refuses a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  return out;
}

// The library may call this function several times while it settles the iteration count, and again
// for each argument pair. The static lists are therefore read once, on the first call, ahead of
// any timed loop. Both are read then, whichever one the arguments choose.
void BM_FormatDictionary(benchmark::State& state) {
  static const std::vector<std::string> sample =
      DictionaryDefinitions("QUILLIX_SAMPLE_DB", "build/sample", 1 << 20);
  static const std::vector<std::string> generated =
      DictionaryDefinitions("QUILLIX_BENCH_DB", "/work/data-1m", 100000);
  const auto& texts = state.range(0) == 0 ? sample : generated;
  // Skipping must be followed by a return before the timed loop; an empty list would otherwise
  // report rates for no work.
  if (texts.empty()) {
    state.SkipWithError("no dictionary databases found");
    return;
  }
  FormatAll(state, texts, state.range(1) != 0);
}
// The product gives four runs: range(0) picks the sample or the generated list, range(1) the
// colour.
BENCHMARK(BM_FormatDictionary)->ArgNames({"generated", "colour"})->ArgsProduct({{0, 1}, {0, 1}});

// 1 MB definitions: ordinary text, and texts that tempt each step into
// rescanning (tags, labels and references that never close, one endless
// word, many sentences, markers and headings).
enum Shape { kOrdinary, kOpenTags, kOpenLabels, kAmpersands, kOneWord, kSentences, kMarkers, kHeadings };

// The pieces are indexed by the value of Shape, so the two lists must keep the same order. Slot 0
// is never read, because kOrdinary takes its text from kDefinitions instead.
std::string OneMegabyte(Shape shape) {
  static const char* const pieces[] = {"",         "<b <br ",       "가다1 [동사 ", "&amp &#x41 &notin &",
                                       "xxxxxxxx", "Yes. No? 3.5 ", "▷▶♣ᆞ▫",       "\n가1 [a]"};
  constexpr std::size_t kSize = 1 << 20;
  std::string text;
  // The loop stops at the first size of at least 1,048,576 bytes, so the text can run over by part
  // of a piece; the extra 1024 bytes leave some room for that. The 8-byte kOneWord piece fits
  // exactly, 131,072 times.
  text.reserve(kSize + 1024);
  // Whole pieces are appended and the end is not trimmed, so no multi-byte character is cut in
  // half. Ordinary text cycles through the definitions, with a space after each to keep neighbours
  // apart.
  for (std::size_t k = 0; text.size() < kSize; ++k)
    text += shape == kOrdinary ? kDefinitions[k % kDefinitions.size()] + " " : std::string(pieces[shape]);
  return text;
}

// The text is built before the loop, so only the formatting is timed. The rate uses the text's
// real size, which may be slightly above 1 MB.
void BM_FormatOneMegabyte(benchmark::State& state) {
  const std::string text = OneMegabyte(static_cast<Shape>(state.range(0)));
  const bool colour = state.range(1) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(FormatDefinitionForOutput(text, colour));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Eight shapes in two colour settings make 16 runs. A new Shape has to be added here as well as to
// the pieces, or it is never measured.
BENCHMARK(BM_FormatOneMegabyte)
    ->ArgNames({"shape", "colour"})
    ->ArgsProduct(
        {{kOrdinary, kOpenTags, kOpenLabels, kAmpersands, kOneWord, kSentences, kMarkers, kHeadings}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One exact lookup that returns 20 entries, next to formatting 20 typical
// definitions. The generated dictionary holds at most a few entries per
// headword, so the store opens a temporary directory with links to its
// files plus one small file holding 20 entries of one headword (with the
// definitions of a 20-entry prefix lookup, which are also the ones
// formatted).
constexpr const char* kTerm = "벤치마크";

// Owns the temporary directory and the store opened on it. Set-up failures that build() detects
// are kept as text rather than thrown, so a caller must find problem() empty before it calls
// store(), which dereferences a pointer that is null until the last step has succeeded.
class TwentyEntryStore {
 public:
  TwentyEntryStore() { problem_ = build(); }
  // The store is released by hand because members are destroyed only after this body, when its
  // files would already be gone. remove_all deletes the symbolic links themselves and does not
  // follow them, so the generated dictionary stays. The path is empty if set-up stopped before the
  // directory was made.
  ~TwentyEntryStore() {
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& problem() const { return problem_; }
  const quillix::db::Store& store() const { return *store_; }
  const std::vector<std::string>& definitions() const { return definitions_; }

 private:
  // Returns an empty string on success, else the reason. The order matters: the definitions must
  // be read before the small file can be written, and that file must exist before the directory is
  // opened as a store.
  std::string build() {
    const char* env = std::getenv("QUILLIX_BENCH_DB");
    const std::filesystem::path data = env != nullptr ? env : "/work/data-1m";
    if (!std::filesystem::is_directory(data))
      return "no generated dictionary directory " + data.string() +
             " (make one with tools/gen_dict --out DIR and set QUILLIX_BENCH_DB=DIR)";
    {
      // The enclosing block closes this first store before the second is opened. The definitions
      // are copied out, so they outlive it.
      auto generated = quillix::db::Store::Open(data.string());
      if (!generated) return generated.error().message();
      auto entries = (*generated)->Prefix(quillix::Context::Background(), "ko-en", "가", 20, "");
      // A failed lookup and a short one end with the same message; with fewer definitions the
      // comparison would no longer be 20 against 20.
      if (!entries || entries->size() < 20) return "the prefix lookup found fewer than 20 entries";
      for (const auto& e : *entries) definitions_.push_back(e.definition);
    }
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and tmpl
    // holds the real name afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillix-layout-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return "cannot create a temporary directory";
    // Recorded at once, so that the destructor also cleans up when a later step returns an error.
    dir_ = tmpl;
    for (const auto& f : std::filesystem::directory_iterator(data))
      if (f.path().extension() == ".db")
        std::filesystem::create_symlink(f.path(), dir_ / f.path().filename());
    if (std::string err = WriteTwentyEntries(dir_ / "zz-twenty.db"); !err.empty()) return err;
    auto store = quillix::db::Store::Open(dir_.string());
    if (!store) return store.error().message();
    store_ = std::move(*store);
    return {};
  }

  // Builds one SQL script and runs it in a single call. Returns an empty string on success; if the
  // file cannot be opened, the script is skipped but the handle is still closed.
  std::string WriteTwentyEntries(const std::filesystem::path& file) const {
    sqlite3* db = nullptr;
    std::string err;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) err = "cannot create " + file.string();
    std::string sql =
        "CREATE TABLE entries (id INTEGER PRIMARY KEY, dictionary_group_id TEXT NOT NULL,"
        " source_language TEXT NOT NULL, target_language TEXT NOT NULL, normalized_headword TEXT NOT NULL,"
        " headword TEXT NOT NULL, definition_text TEXT NOT NULL, source_dict TEXT NOT NULL,"
        " license_tag TEXT NOT NULL, overlap_count INTEGER NOT NULL DEFAULT 1);"
        "CREATE INDEX idx_entries_group_norm ON entries(dictionary_group_id, normalized_headword);";
    // Each definition becomes a row with the same group and headword but its own source, bench_0
    // to bench_19 for twenty. The NULL id lets SQLite number the rows.
    for (std::size_t k = 0; k < definitions_.size(); ++k) {
      std::string def = definitions_[k];
      // Doubles each single quote, as an SQL literal requires. In "one's" the quote is at 3; the
      // insertion gives "one''s" and the search resumes at 5, past both. Resuming at 4 would find
      // the second quote and never end.
      for (std::size_t q = def.find('\''); q != std::string::npos; q = def.find('\'', q + 2))
        def.insert(q, 1, '\'');
      sql += "INSERT INTO entries VALUES (NULL, 'ko-en', 'ko', 'en', '" + std::string(kTerm) + "', '" +
             kTerm + "', '" + def + "', 'bench_" + std::to_string(k) + "', 'CC0', 1);";
    }
    char* message = nullptr;
    if (err.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      err = message != nullptr ? message : "cannot write the 20 entries";
    // The message belongs to SQLite's allocator and has been copied into err by now. It is still
    // null if the script succeeded or never ran, and freeing null does nothing.
    sqlite3_free(message);
    sqlite3_close(db);
    return err;
  }

  std::filesystem::path dir_;
  std::unique_ptr<quillix::db::Store> store_;
  std::vector<std::string> definitions_;
  std::string problem_;
};

// The benchmark's own time covers lookup and formatting together, so the two are clocked by hand
// and reported as counters. The static fixture is built on the first call, shared by both colour
// runs, and removes its directory at program exit.
void BM_Format20VsExact(benchmark::State& state) {
  static const TwentyEntryStore fixture;
  if (!fixture.problem().empty()) {
    state.SkipWithError(fixture.problem().c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration exact{}, format{};
  std::size_t found = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto entries = fixture.store().Exact(quillix::Context::Background(), "ko-en", kTerm, 20, "");
    // This reading ends the lookup's span and starts the formatting's. The entries are freed at
    // the end of the iteration, outside both spans, while each formatted result is destroyed
    // inside the second.
    const auto t1 = Clock::now();
    for (const std::string& d : fixture.definitions())
      benchmark::DoNotOptimize(FormatDefinitionForOutput(d, state.range(0) != 0));
    const auto t2 = Clock::now();
    // Taken after the last clock reading. A failed lookup counts as 0 rows, so exact_rows shows
    // whether the last iteration found the expected 20.
    found = entries ? entries->size() : 0;
    exact += t1 - t0;
    format += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  // Mean microseconds per iteration, that is for one lookup here and for all 20 definitions in the
  // next counter.
  state.counters["exact_us"] = std::chrono::duration<double, std::micro>(exact).count() / n;
  state.counters["format20_us"] = std::chrono::duration<double, std::micro>(format).count() / n;
  // Formatting time over lookup time; the iteration count cancels out. Formatting at 30 us against
  // a lookup of 60 us gives 0.5, and a value above 1 means formatting costs more than the lookup.
  state.counters["ratio"] = static_cast<double>(format.count()) / static_cast<double>(exact.count());
  state.counters["exact_rows"] = static_cast<double>(found);
  state.counters["def_bytes"] = static_cast<double>(TotalBytes(fixture.definitions()));
}
BENCHMARK(BM_Format20VsExact)->ArgName("colour")->Arg(0)->Arg(1);

}  // namespace

// Supplies main(), which reads the --benchmark_ options and runs what the BENCHMARK lines
// registered during static initialisation.
BENCHMARK_MAIN();
