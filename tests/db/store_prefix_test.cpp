// Prefix lookups over index ranges against the plain LIKE statement: the
// spellings of a term, and random databases and terms side by side.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/utf8.h"
#include "db/prefix_ranges.h"
#include "db/statements.h"
#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

TEST(PrefixSpellings, LiteralStartAndCaseVariants) {
  using V = std::vector<std::string>;
  struct Case {
    std::string term;
    std::optional<V> want;
  } cases[] = {
      {"ab", V{"ab", "Ab", "aB", "AB"}},
      {"a-1", V{"a-1", "A-1"}},
      {"사전", V{"사전"}},
      {"é", V{"é"}},  // LIKE folds ASCII letters only
      {"d_ct", V{"d", "D"}},
      {"x%y", V{"x", "X"}},
      {std::string("k\0z", 3), V{"k", "K"}},  // SQLite reads the pattern up to NUL
      {"a\xEF\xBF\xBD", V{"a", "A"}},         // U+FFFE and U+FFFF read as U+FFFD
      {"%a", std::nullopt},
      {"_", std::nullopt},
      {"", std::nullopt},
      {"a\xC3(", std::nullopt},        // not UTF-8
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(PrefixSpellings(c.term), c.want) << c.term;

  // Five letters would need 32 spellings: the ranges stop after four.
  auto cut = PrefixSpellings("abcde1");
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->size(), 16u);
  for (const std::string& s : *cut) EXPECT_EQ(s.size(), 4u) << s;
  EXPECT_EQ(PrefixSpellings("a", 1), std::nullopt);
}

// Texts reach a statement through SQLite's json_each unchanged.
TEST(StringsJson, ReachTheStatementUnchanged) {
  const std::vector<std::string> spellings = {"a\"b", "\\", "\x01\x1F\x7F", "사전 é", ""};
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM json_each(?) ORDER BY key", -1, &stmt, nullptr),
            SQLITE_OK);
  const std::string json = StringsJson(spellings);
  sqlite3_bind_text(stmt, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
  std::vector<std::string> got;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    got.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(got, spellings) << json;
}

// What ORDER BY length LIMIT n can return: NULL lengths sort first, and
// every row tied with the n-th stays.
TEST(PrefixRanges, LengthCutoffKeepsWhatTheLimitCanChoose) {
  using Ids = std::vector<std::int64_t>;
  const std::optional<std::int64_t> null;
  const std::vector<RowLength> rows = {{1, 5}, {2, 3}, {3, null}, {4, 3}, {5, 9}, {6, 4}};
  struct Case {
    std::size_t limit;
    Ids want;
  } cases[] = {{1, {3}},          {2, {2, 3, 4}},          {3, {2, 3, 4}},
               {4, {2, 3, 4, 6}}, {6, {1, 2, 3, 4, 5, 6}}, {9, {1, 2, 3, 4, 5, 6}}};
  for (const Case& c : cases) EXPECT_EQ(WithinLengthCutoff(rows, c.limit), c.want) << c.limit;
  // As many NULLs as the limit: the statement's cut falls among them.
  EXPECT_EQ(WithinLengthCutoff({{1, null}, {2, 7}, {3, null}}, 2), (Ids{1, 3}));
}

// The guess is the limit-th shortest normalized headword.
TEST(PrefixRanges, LikelyLengthBoundIsTheLimitThShortest) {
  const std::vector<std::int64_t> lengths = {9, 3, 7, 3, 5, 8};
  struct Case {
    std::size_t limit;
    std::int64_t want;
  } cases[] = {{1, 3}, {2, 3}, {3, 5}, {5, 8}, {9, 9}};
  for (const Case& c : cases) EXPECT_EQ(LikelyLengthBound(lengths, c.limit), c.want) << c.limit;
  EXPECT_EQ(LikelyLengthBound({}, 3), 0);
}

// Every rowid lands once: alone, or inside exactly one stretch.
TEST(PrefixRanges, RowidsSplitIntoStretches) {
  using Ids = std::vector<std::int64_t>;
  using Stretches = std::vector<std::pair<std::int64_t, std::int64_t>>;
  struct Case {
    Ids ids, alone;
    Stretches stretches;
  } cases[] = {
      {{}, {}, {}},
      {{7}, {7}, {}},
      {{1, 2, 3}, {}, {{1, 3}}},
      {{1, 3, 4, 9, 11, 12, 13}, {1, 9}, {{3, 4}, {11, 13}}},
      {{-2, -1, 5}, {5}, {{-2, -1}}},
      {{INT64_MIN, INT64_MAX - 1, INT64_MAX}, {INT64_MIN}, {{INT64_MAX - 1, INT64_MAX}}},
  };
  for (const Case& c : cases) {
    const RowidStretches got = SplitIntoStretches(c.ids);
    EXPECT_EQ(got.alone, c.alone);
    EXPECT_EQ(got.stretches, c.stretches);
  }
}

// One row as the store returns it, comparable as a whole.
using RowKey = std::tuple<std::string, std::string, std::string, std::string, std::int64_t>;

RowKey KeyOf(const Entry& e) {
  return {e.group, e.normalized_headword, e.headword, e.source_dict + "|" + e.definition, e.overlap_count};
}

// The rows of the plain statement on one file, with length(headword) as
// SQLite counts it (the statement's first ordering key).
struct PlainRow {
  RowKey key;
  std::int64_t chars;
};

std::vector<PlainRow> PlainRows(const std::string& path, const std::string& group, std::string_view term,
                                std::string_view source_prefix, std::int64_t limit) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const std::string_view source = utf8::TrimSpace(source_prefix);
  sqlite3_stmt* stmt = nullptr;
  const std::string& sql = PrefixSql(!source.empty());
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  const std::string trimmed(utf8::TrimSpace(term));
  const std::string pattern = utf8::ToLower(source) + "%";
  int arg = 1;
  sqlite3_bind_text(stmt, arg++, group.data(), static_cast<int>(group.size()), SQLITE_STATIC);
  sqlite3_bind_text(stmt, arg++, trimmed.data(), static_cast<int>(trimmed.size()), SQLITE_STATIC);
  if (!source.empty())
    sqlite3_bind_text(stmt, arg++, pattern.data(), static_cast<int>(pattern.size()), SQLITE_STATIC);
  sqlite3_bind_int64(stmt, arg, limit);
  std::vector<PlainRow> rows;
  const auto text = [&](int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    sqlite3_stmt* len = nullptr;
    sqlite3_prepare_v2(db, "SELECT length(?)", -1, &len, nullptr);
    const std::string headword = text(4);
    sqlite3_bind_text(len, 1, headword.data(), static_cast<int>(headword.size()), SQLITE_STATIC);
    sqlite3_step(len);
    rows.push_back({{text(0), text(3), headword, text(6) + "|" + text(5), sqlite3_column_int64(stmt, 8)},
                    sqlite3_column_int64(len, 0)});
    sqlite3_finalize(len);
  }
  EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Random headwords over a small alphabet that holds every case the ranges
// must get right: both ASCII cases, wildcards as data, digits, a Latin-1
// letter in both cases, Hangul, U+FFFD and U+FFFE, white space.
class RandomDictionary {
 public:
  explicit RandomDictionary(unsigned seed) : rng_(seed) {}

  std::string Word(std::size_t max_tokens) {
    static const char* const kTokens[] = {"a",
                                          "b",
                                          "A",
                                          "B",
                                          "c",
                                          "Z",
                                          "z",
                                          "_",
                                          "%",
                                          "1",
                                          "-",
                                          "é",
                                          "É",
                                          "가",
                                          "각",
                                          "ß",
                                          "\xEF\xBF\xBD",
                                          "\xEF\xBF\xBE",
                                          " ",
                                          "\\",
                                          "\"",
                                          "\x01"};
    std::string w;
    for (std::size_t n = Below(max_tokens + 1); n > 0; --n) w += kTokens[Below(std::size(kTokens))];
    return w;
  }

  // `rows` entries in two groups; every twelfth normalized headword is
  // stored as a BLOB.
  void Write(const std::string& path, int rows) {
    static const char* const kSources[] = {"lingoes_a", "Naver_b", "naver", "x_y", "LINGOES"};
    std::vector<Row> list;
    for (int i = 0; i < rows; ++i) {
      Row& r = list.emplace_back();
      r.headword = Word(4);
      r.normalized = Chance(50) ? r.headword : AsciiLower(r.headword);
      if (r.normalized.empty()) r.normalized = r.headword = "-";  // the builder reads "" as "same"
      r.definition = std::string("d").append(std::to_string(i)).append(Chance(20) ? "\xEF\xBF\xBD" : "");
      r.source = kSources[Below(std::size(kSources))];
      r.group = Chance(80) ? "ko-en" : "en-ko";
      r.overlap = static_cast<std::int64_t>(1 + Below(3));
    }
    MakeDictionary(path, list);
    MakeDb(path,
           "UPDATE entries SET normalized_headword = CAST(normalized_headword AS BLOB) WHERE id % 12 = 0;");
  }

  // A term: mostly the start of a stored headword with its ASCII case
  // changed, sometimes with a wildcard, white space or a broken byte.
  std::string Term(const std::vector<std::string>& words) {
    std::string t = words.empty() || Chance(20) ? Word(3) : words[Below(words.size())];
    t.resize(Below(t.size() + 1));
    for (char& c : t)
      if (std::isalpha(static_cast<unsigned char>(c)) && Chance(30)) c = static_cast<char>(c ^ 0x20);
    if (Chance(15)) t.insert(Below(t.size() + 1), Chance(50) ? "_" : "%");
    if (Chance(5)) t += "\xC3";
    if (Chance(10)) t = std::string(" ").append(t).append("\t");
    return t;
  }

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }

 private:
  static std::string AsciiLower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  }
  std::mt19937 rng_;
};

std::vector<std::string> Headwords(const std::string& path) {
  std::vector<std::string> words;
  for (const PlainRow& r : PlainRows(path, "ko-en", "", "", -1)) words.push_back(std::get<1>(r.key));
  return words;
}

// Whole results (no limit) over two files: exactly the statement's rows, in
// the headword-length order. With a limit, on one file: rows of the
// statement whose ordering keys are the statement's best `limit`.
TEST(PrefixRanges, SameRowsAsTheStatementOnRandomDictionaries) {
  const char* const kSourcePrefixes[] = {"", "naver", " Lingoes ", "n_v", "%"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    RandomDictionary gen(seed);
    TempDir dir;
    gen.Write(dir.file("1.db"), 120);
    gen.Write(dir.file("2.db"), 60);
    auto both = MustOpen(dir.path());
    auto first = MustOpen(dir.file("1.db"));
    ASSERT_TRUE(both && first);
    const std::vector<std::string> words = Headwords(dir.file("1.db"));
    for (int t = 0; t < 40; ++t) {
      const std::string term = gen.Term(words);
      const char* source = kSourcePrefixes[gen.Below(std::size(kSourcePrefixes))];
      const std::string where =
          "seed " + std::to_string(seed) + " term [" + term + "] source [" + source + "]";

      std::vector<RowKey> want;
      for (const char* file : {"1.db", "2.db"})
        for (const PlainRow& r : PlainRows(dir.file(file), "ko-en", term, source, -1)) want.push_back(r.key);
      auto got = both->Prefix(Context::Background(), "ko-en", term, -1, source);
      ASSERT_TRUE(got.has_value()) << where << ": " << ErrorText(got);
      std::vector<RowKey> got_keys;
      for (const Entry& e : *got) got_keys.push_back(KeyOf(e));
      std::sort(want.begin(), want.end());
      std::sort(got_keys.begin(), got_keys.end());
      ASSERT_EQ(got_keys, want) << where;

      const std::int64_t limit = 1 + static_cast<std::int64_t>(gen.Below(4));
      std::vector<PlainRow> all = PlainRows(dir.file("1.db"), "ko-en", term, source, -1);
      const auto sql_order = [](const PlainRow& a, const PlainRow& b) {
        return std::make_tuple(a.chars, -std::get<4>(a.key)) < std::make_tuple(b.chars, -std::get<4>(b.key));
      };
      std::sort(all.begin(), all.end(), sql_order);
      auto cut = first->Prefix(Context::Background(), "ko-en", term, limit, source);
      ASSERT_TRUE(cut.has_value()) << where << ": " << ErrorText(cut);
      ASSERT_EQ(cut->size(), std::min<std::size_t>(all.size(), static_cast<std::size_t>(limit))) << where;
      // Each kept row is a match; their statement keys are the best ones.
      std::vector<std::pair<std::int64_t, std::int64_t>> kept, best;
      for (const Entry& e : *cut) {
        auto it = std::find_if(all.begin(), all.end(), [&](const PlainRow& r) { return r.key == KeyOf(e); });
        ASSERT_NE(it, all.end()) << where << ": " << e.headword;
        kept.emplace_back(it->chars, -e.overlap_count);
      }
      for (std::size_t i = 0; i < cut->size(); ++i) best.emplace_back(all[i].chars, -std::get<4>(all[i].key));
      std::sort(kept.begin(), kept.end());
      EXPECT_EQ(kept, best) << where;
    }
  }
}

// Headwords longer than their normalized forms: the guessed bound holds
// fewer rows than the limit, and the cut is made over all of them.
TEST(PrefixRanges, HeadwordsLongerThanTheGuessStillMakeTheCut) {
  TempDir dir;
  MakeDictionary(dir.file("d.db"), {{.headword = "ab (1)", .overlap = 2, .normalized = "ab"},
                                    {.headword = "ac (22)", .normalized = "ac"},
                                    {.headword = "ad   x", .normalized = "ad"},
                                    {.headword = "ae", .normalized = "ae"}});
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  auto got = store->Prefix(Context::Background(), "ko-en", "a", 2, "");
  ASSERT_TRUE(got.has_value()) << ErrorText(got);
  std::vector<std::string> headwords;
  for (const Entry& e : *got) headwords.push_back(e.headword);
  EXPECT_EQ(headwords, (std::vector<std::string>{"ae", "ab (1)"}));
}

// Databases where byte ranges would miss rows the LIKE matches: the lookup
// falls back to the statement and still finds them.
TEST(PrefixRanges, FallsBackWhereRangesCannotBeShownEqual) {
  const std::string entries =
      "CREATE TABLE entries (id INTEGER PRIMARY KEY, dictionary_group_id TEXT, source_language TEXT, "
      "target_language TEXT, normalized_headword %TYPE%, headword TEXT, definition_text TEXT, source_dict "
      "TEXT, license_tag TEXT, overlap_count INTEGER);"
      "CREATE INDEX i ON entries(dictionary_group_id, normalized_headword);";
  const std::string rows =
      "INSERT INTO entries VALUES(1, 'ko-en', 'ko', 'en', 12, '12', 'd', 's', 'l', 1);"
      "INSERT INTO entries VALUES(2, 'ko-en', 'ko', 'en', 'Ab', 'Ab', 'd', 's', 'l', 1);"
      "INSERT INTO entries VALUES(3, 'ko-en', 'ko', 'en', 'ab', 'ab', 'd', 's', 'l', 1);";
  struct Case {
    const char* name;
    std::string pragma, type, term;
    std::size_t want;
  } cases[] = {
      {"numbers kept as numbers (no TEXT affinity)", "", "NUMERIC", "1", 1},
      {"untyped column", "", "", "1", 1},
      {"NOCASE collation", "", "TEXT COLLATE NOCASE", "ab", 2},
      {"UTF-16 database", "PRAGMA encoding = 'UTF-16le';", "TEXT", "AB", 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string schema = entries;
    schema.replace(schema.find("%TYPE%"), 6, c.type);
    MakeDb(dir.file("d.db"), c.pragma + schema + rows);
    auto store = MustOpen(dir.file("d.db"));
    ASSERT_NE(store, nullptr);
    auto got = store->Prefix(Context::Background(), "ko-en", c.term, 10, "");
    ASSERT_TRUE(got.has_value()) << c.name << ": " << ErrorText(got);
    EXPECT_EQ(got->size(), c.want) << c.name;
    EXPECT_EQ(got->size(), PlainRows(dir.file("d.db"), "ko-en", c.term, "", 10).size()) << c.name;
  }
}

// A file that cannot be read leaves the answer open, to be asked again
// once the file is whole; a schema that rules the ranges out is an answer.
TEST(PrefixRanges, SupportIsKnownOnlyWhenTheFileWasRead) {
  TempDir dir;
  MakeDictionary(dir.file("good.db"), {{.headword = "a"}});
  MakeDb(dir.file("nocase.db"),
         "CREATE TABLE entries (id INTEGER PRIMARY KEY, normalized_headword TEXT "
         "COLLATE NOCASE);");
  {
    std::FILE* f = std::fopen(dir.file("garbage.db").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string junk(8192, 'x');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  struct Case {
    const char* file;
    bool known, usable;
  } cases[] = {{"good.db", true, true}, {"nocase.db", true, false}, {"garbage.db", false, false}};
  for (const Case& c : cases) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file(c.file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const PrefixRangeSupport support = ReadPrefixRangeSupport(db);
    sqlite3_close(db);
    EXPECT_EQ(support.known, c.known) << c.file;
    EXPECT_EQ(support.usable, c.usable) << c.file;
  }
}

// Failures the statement gives must not be hidden by the ranges: a pattern
// over SQLite's LIKE length limit fails on any row of the group, even when
// the ranges hold none; a NULL headword sorts first and fails the read.
TEST(PrefixRanges, FailsLikeTheStatement) {
  TempDir dir;
  MakeDb(dir.file("d.db"), LooseDictionarySchema() +
                               "INSERT INTO entries(dictionary_group_id, source_language, target_language, "
                               "normalized_headword, headword, definition_text, source_dict, license_tag, "
                               "overlap_count) VALUES ('ko-en', 'ko', 'en', 'b', 'b', 'd', 's', 'l', 1), "
                               "('ko-en', 'ko', 'en', 'ab', 'ab', 'd', 's', 'l', 1), "
                               "('ko-en', 'ko', 'en', 'abc', NULL, 'd', 's', 'l', 1);");
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  struct Case {
    std::string term, error;
  } cases[] = {
      {std::string(60000, 'a'), "LIKE or GLOB pattern too complex"},
      {"a", "scan entry: column 4 \"headword\" is NULL"},
  };
  for (const Case& c : cases) {
    auto got = store->Prefix(Context::Background(), "ko-en", c.term, 1, "");
    ASSERT_FALSE(got.has_value()) << c.error;
    EXPECT_NE(got.error().message().find(c.error), std::string::npos) << got.error().message();
  }
}

}  // namespace
}  // namespace quillix::db
