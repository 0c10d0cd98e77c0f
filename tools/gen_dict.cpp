// gen_dict: writes large, realistic dictionary databases for benchmarks and
// manual testing, in the schema of tools/schema.sql. Definitions run from a
// few dozen bytes to tens of kilobytes (median about 300), and about 30% of
// the entries stand for several sources with definitions of their own.
//
//   gen_dict --out DIR [--entries 1000000] [--files 3] [--seed N] [--no-analyze]
//
// Creates DIR/dict-1.db ... DIR/dict-<files>.db holding `entries` rows in
// total (groups ko-en and en-ko), their per-source rows in raw_entries, the
// rebuilt full-text index and, unless --no-analyze, planner statistics. The
// same seed gives the same files. Each file is written under a temporary name
// and renamed when complete, so an interrupted run leaves no partial .db.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/sqlite.h"
#include "gen_dict_content.h"
#include "gen_dict_schema.h"

namespace quillix::gen {
namespace {

struct Options {
  std::string out;
  std::int64_t entries = 1000000;
  std::int64_t files = 3;
  std::uint64_t seed = 1;
  bool analyze = true;
};

constexpr std::string_view kUsage =
    "usage: gen_dict --out DIR [--entries 1000000] [--files 3] [--seed N] [--no-analyze]\n";

struct Source {
  std::string_view name;
  std::string_view license;
};

// One direction of translation with its five sources. AddEntry shuffles five indexes and
// OverlapCount gives at most 5, so a change in the number of sources must be made in all three
// places.
struct Group {
  std::string_view id, source_language, target_language;
  std::array<Source, 5> sources;
};

constexpr Group kKoEn = {"ko-en",
                         "ko",
                         "en",
                         {{{"lingoes_ko_en", "CC-BY-SA-4.0"},
                           {"naver_ko_en", "CC-BY-4.0"},
                           {"wiktionary_ko_en", "CC-BY-SA-4.0"},
                           {"daum_ko_en", "CC-BY-4.0"},
                           {"openkor_ko_en", "public-domain"}}}};
constexpr Group kEnKo = {"en-ko",
                         "en",
                         "ko",
                         {{{"lingoes_en_ko", "CC-BY-SA-4.0"},
                           {"naver_en_ko", "CC-BY-4.0"},
                           {"wiktionary_en", "CC-BY-SA-4.0"},
                           {"stardict_en_ko", "GPL-2.0-or-later"},
                           {"daum_en_ko", "CC-BY-4.0"}}}};

// The temporary file being written, removed if the run is interrupted.
char g_partial[4096];

// Calls only unlink and _exit, which are allowed in a signal handler; the path is a plain array
// for the same reason. SIGINT ends the program with 128 + 2 = 130.
extern "C" void OnSignal(int sig) {
  if (g_partial[0] != '\0') unlink(g_partial);
  _exit(128 + sig);
}

// The number must fill the whole text: "12" is taken, while "", "12x" and "+12" are refused, as
// from_chars accepts no plus sign. A value too large for 64 bits fails through `ec`.
bool ParseInt(std::string_view s, std::int64_t& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// Returns false (after printing why) on bad arguments.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i], value;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      std::exit(0);
    }
    // Handled before a value is looked for, since this option has none and would otherwise swallow
    // the next argument.
    if (arg == "--no-analyze") {
      o.analyze = false;
      continue;
    }
    // Both --files=5 and --files 5 are accepted. In the second form the next argument is taken as
    // the value even if it begins with a dash.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      std::fprintf(stderr, "gen_dict: %s needs a value\n%s", argv[i], kUsage.data());
      return false;
    }
    // Parsed before the option is known; only the branches that want a number look at the result,
    // so --out can have any text that is not empty.
    std::int64_t n = 0;
    const bool number = ParseInt(value, n);
    if (arg == "--out" && !value.empty()) {
      o.out = value;
    } else if (arg == "--entries" && number && n > 0) {
      o.entries = n;
    } else if (arg == "--files" && number && n > 0 && n <= 1000) {
      o.files = n;
    } else if (arg == "--seed" && number) {
      // A negative seed wraps around, -1 becoming 2^64 - 1, and is as repeatable as any other.
      o.seed = static_cast<std::uint64_t>(n);
    } else {
      std::fprintf(stderr, "gen_dict: bad argument %.*s %.*s\n%s", static_cast<int>(arg.size()), arg.data(),
                   static_cast<int>(value.size()), value.data(), kUsage.data());
      return false;
    }
  }
  if (o.out.empty()) {
    std::fprintf(stderr, "gen_dict: --out is required\n%s", kUsage.data());
    return false;
  }
  // Leaves at least one entry for each file: 2 entries in 3 files become 2 files.
  if (o.files > o.entries) o.files = o.entries;
  return true;
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must live, unchanged,
// until the statement has been stepped. The length is passed, so no closing NUL is needed.
void BindText(sqlite3_stmt* stmt, int i, std::string_view s) {
  sqlite3_bind_text64(stmt, i, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Headwords already used per group, and recent ones to repeat now and then.
struct Vocabulary {
  // Index 0 is ko-en and index 1 is en-ko, as in AddEntry. `used` holds lower-cased forms and
  // grows through the whole run; `recent` holds headwords as they were written.
  std::unordered_set<std::string> used[2];
  std::deque<std::string> recent[2];
};

// Touches only A to Z. The bytes of a Korean character in UTF-8 are all 0x80 or above and pass
// unchanged.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A new headword of the group, or (about 3% of the time) a recent one again
// so that exact lookups find several rows.
std::string NextHeadword(Rng& rng, Vocabulary& vocab, int g) {
  auto& recent = vocab.recent[g];
  // A repeated word is returned without being queued again, so repeats do not crowd out newer
  // words.
  if (!recent.empty() && rng.Chance(30)) return recent[rng.Below(recent.size())];
  std::string w;
  for (int attempt = 0;; ++attempt) {
    w = g == 0 ? KoreanWord(rng) : EnglishHeadword(rng);
    // Nine attempts use plain words; from the tenth on a second word is appended, which widens the
    // choice once the plain ones are mostly taken. Words that differ only in ASCII case count as
    // the same.
    if (attempt > 8) w += g == 0 ? KoreanWord(rng) : PseudoEnglishWord(rng);
    if (vocab.used[g].insert(AsciiLower(w)).second) break;
  }
  recent.push_back(w);
  // The limit bounds the memory and keeps repeats within the last 2000 new words of the group.
  if (recent.size() > 2000) recent.pop_front();
  return w;
}

std::int64_t OverlapCount(Rng& rng) {
  // Of the 100 values of r, 70 give one source, 18 give two, 8 give three and the last 4 give four
  // or five, so 30 in 100 entries have several.
  const std::size_t r = rng.Below(100);
  return r < 70 ? 1 : r < 88 ? 2 : r < 96 ? 3 : 4 + static_cast<std::int64_t>(rng.Below(2));
}

struct FileStats {
  std::int64_t entries = 0, raw_rows = 0;
};

class Writer {
 public:
  // Only references are kept, so the generator and the vocabulary must outlive the writer. Open
  // has to succeed before AddEntry is called.
  Writer(Rng& rng, Vocabulary& vocab) : rng_(rng), vocab_(vocab) {}

  // The tables must exist already, because preparing an INSERT looks them up. The members are set
  // only when both statements have been prepared.
  Status Open(sqlite3* db) {
    auto entry = db::sqlite::Statement::Prepare(
        db,
        "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
        "headword, definition_text, source_dict, license_tag, overlap_count) VALUES(?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        0);
    if (!entry) return Fail(std::move(entry.error()));
    auto raw = db::sqlite::Statement::Prepare(
        db,
        "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, normalized_headword, "
        "source_dict, definition_text, bad_char_count, definition_len) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
        0);
    if (!raw) return Fail(std::move(raw.error()));
    entry_ = std::move(*entry);
    raw_ = std::move(*raw);
    return {};
  }

  // Writes one row to entries and `overlap` rows to raw_entries. The random draws come from one
  // shared generator, so adding, dropping or moving a draw changes everything generated after it
  // for the same seed.
  Status AddEntry(FileStats& stats) {
    const int g = rng_.Chance(550) ? 0 : 1;
    const Group& group = g == 0 ? kKoEn : kEnKo;
    const std::string headword = NextHeadword(rng_, vocab_, g);
    const std::string normalized = AsciiLower(headword);
    std::string definition =
        g == 0 ? KoreanEntryDefinition(rng_, headword) : EnglishEntryDefinition(rng_, headword);
    GrowDefinition(rng_, definition, headword, /*korean_headword=*/g == 0, DefinitionLength(rng_));
    const std::int64_t overlap = OverlapCount(rng_);

    // The sources of this entry: its own first, then distinct others.
    std::array<std::size_t, 5> order = {0, 1, 2, 3, 4};
    // A Fisher-Yates shuffle: place i is swapped with one of the places i to 4, so at i = 3 the
    // choice is between 3 and 4. Each index stays in the array exactly once, which keeps the
    // sources of an entry distinct.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
      std::swap(order[i], order[i + rng_.Below(order.size() - i)]);
    const Source& own = group.sources[order[0]];

    sqlite3_stmt* e = entry_.get();
    BindGroup(e, group, normalized);
    BindText(e, 5, headword);
    BindText(e, 6, definition);
    BindText(e, 7, own.name);
    BindText(e, 8, own.license);
    sqlite3_bind_int64(e, 9, overlap);
    if (Status st = entry_.StepDone(); !st) return st;
    ++stats.entries;

    // The first raw row repeats the entry's own source and definition; the others get variants of
    // it. With an overlap of 3 the rows use order[0], order[1] and order[2].
    for (std::int64_t k = 0; k < overlap; ++k) {
      const std::string text =
          k == 0 ? definition : SourceVariant(rng_, definition, headword, /*korean_headword=*/g == 0);
      sqlite3_stmt* r = raw_.get();
      BindGroup(r, group, normalized);
      BindText(r, 5, group.sources[order[static_cast<std::size_t>(k)]].name);
      BindText(r, 6, text);
      sqlite3_bind_int64(r, 7, ReplacementCount(text));
      sqlite3_bind_int64(r, 8, CodePoints(text));
      if (Status st = raw_.StepDone(); !st) return st;
      ++stats.raw_rows;
    }
    return {};
  }

 private:
  // Both INSERT statements begin with these four columns in this order, so a change to either
  // column list must keep places 1 to 4 alike.
  static void BindGroup(sqlite3_stmt* s, const Group& group, const std::string& normalized) {
    BindText(s, 1, group.id);
    BindText(s, 2, group.source_language);
    BindText(s, 3, group.target_language);
    BindText(s, 4, normalized);
  }

  Rng& rng_;
  Vocabulary& vocab_;
  db::sqlite::Statement entry_, raw_;
};

Status Fsync(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) {
    // Saved first, as close() may overwrite errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    return Fail("fsync " + path + ": " + std::strerror(err));
  }
  ::close(fd);
  return {};
}

// Fills the database at `path` (a fresh file).
Status Fill(const std::string& path, std::int64_t count, bool analyze, Rng& rng, Vocabulary& vocab,
            FileStats& stats) {
  auto db = db::sqlite::Database::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return Fail(std::move(db.error()));
  sqlite3* h = db->get();
  // A scratch file until the rename: no journal, no syncs.
  if (Status st =
          db::sqlite::Exec(h, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;");
      !st)
    return st;
  // This transaction takes in the schema and all rows up to the COMMIT below, which spares a
  // commit for each row. With the journal off it cannot be rolled back; after a failure WriteFile
  // deletes the file instead.
  if (Status st = db::sqlite::Exec(h, "BEGIN;" + std::string(kSchemaSql)); !st) return st;
  {
    // The inner block ends the writer, and its statements with it, before the commit and the
    // close.
    Writer writer(rng, vocab);
    if (Status st = writer.Open(h); !st) return st;
    for (std::int64_t i = 0; i < count; ++i)
      if (Status st = writer.AddEntry(stats); !st) return st;
  }
  // The index is built in one go from the rows now in the table.
  if (Status st = db::sqlite::Exec(h, "INSERT INTO entries_fts(entries_fts) VALUES('rebuild'); COMMIT;"); !st)
    return st;
  // Statistics describe the rows present when ANALYZE runs, so it comes after the load.
  if (analyze)
    if (Status st = db::sqlite::Exec(h, "ANALYZE;"); !st) return st;
  // Closed by hand so that an error still reaches WriteFile and stops the rename.
  return db->Close();
}

Status WriteFile(const Options& o, int index, std::int64_t count, Rng& rng, Vocabulary& vocab) {
  const auto started = std::chrono::steady_clock::now();
  const std::string final_path = o.out + "/dict-" + std::to_string(index) + ".db";
  const std::string partial = final_path + ".partial";
  // The array must also hold the closing NUL, so the longest path is 4095 bytes.
  if (partial.size() >= sizeof g_partial) return Fail("path too long: " + partial);
  std::error_code ec;
  // SQLite would open a leftover file from a killed run instead of starting afresh. Usually there
  // is none, so the result is ignored.
  std::filesystem::remove(partial, ec);
  // Set before Fill creates the file, so a signal during the work finds the name to delete.
  std::memcpy(g_partial, partial.c_str(), partial.size() + 1);

  FileStats stats;
  Status st = Fill(partial, count, o.analyze, rng, vocab, stats);
  // Fill ran with synchronous=OFF, so the data is forced to disk here, before the rename can give
  // a file its final name.
  if (st) st = Fsync(partial);
  if (st && std::rename(partial.c_str(), final_path.c_str()) != 0)
    st = Fail("rename " + partial + ": " + std::strerror(errno));
  // Covers a failure in any of the three steps, a failed rename included.
  if (!st) std::filesystem::remove(partial, ec);
  // The handler tests only the first byte, so clearing it is enough.
  g_partial[0] = '\0';
  if (!st) return st;

  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s: %lld entries, %lld raw rows, %.1f MiB, %.1f s\n", final_path.c_str(),
              static_cast<long long>(stats.entries), static_cast<long long>(stats.raw_rows),
              static_cast<double>(std::filesystem::file_size(final_path)) / (1024.0 * 1024.0), secs);
  std::fflush(stdout);
  return {};
}

int Main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  std::error_code ec;
  std::filesystem::create_directories(o.out, ec);
  if (ec) {
    std::fprintf(stderr, "gen_dict: create %s: %s\n", o.out.c_str(), ec.message().c_str());
    return 1;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);

  // One generator and one vocabulary serve all the files, so a new headword is new across the
  // whole run, and the content of a file depends on the options as well as the seed.
  Rng rng(o.seed);
  Vocabulary vocab;
  // 10 entries in 3 files give 4, 3 and 3. The first failure ends the run; files already renamed
  // stay.
  for (std::int64_t f = 0; f < o.files; ++f) {
    // Spread the entries evenly; the first files take the remainder.
    const std::int64_t count = o.entries / o.files + (f < o.entries % o.files ? 1 : 0);
    if (Status st = WriteFile(o, static_cast<int>(f + 1), count, rng, vocab); !st) {
      std::fprintf(stderr, "gen_dict: %s\n", st.error().message().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace quillix::gen

int main(int argc, char** argv) { return quillix::gen::Main(argc, argv); }
