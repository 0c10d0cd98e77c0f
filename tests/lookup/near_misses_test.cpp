// Near misses against a brute force over every headword of the group, and
// the edit distance they are measured in.
#include "lookup/near_misses.h"

#include <sqlite3.h>
#include <utf8proc.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "db/dict_fixture.h"
#include "lookup/suggest.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// Code points, each Hangul syllable as its canonical decomposition.
std::vector<utf8proc_int32_t> JamoUnits(std::string_view s) {
  std::vector<utf8proc_int32_t> out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  for (utf8proc_ssize_t i = 0, n = static_cast<utf8proc_ssize_t>(s.size()); i < n;) {
    utf8proc_int32_t cp;
    const utf8proc_ssize_t len = utf8proc_iterate(p + i, n - i, &cp);
    EXPECT_GT(len, 0) << s;
    i += len > 0 ? len : 1;
    if (cp >= 0xAC00 && cp <= 0xD7A3) {
      utf8proc_int32_t jamo[4];
      const utf8proc_ssize_t k = utf8proc_decompose_char(cp, jamo, 4, UTF8PROC_DECOMPOSE, nullptr);
      out.insert(out.end(), jamo, jamo + k);
    } else {
      out.push_back(cp);
    }
  }
  return out;
}

// The whole optimal-string-alignment table.
std::int64_t Osa(std::string_view a, std::string_view b) {
  const auto s = JamoUnits(a), t = JamoUnits(b);
  std::vector<std::vector<std::int64_t>> d(s.size() + 1, std::vector<std::int64_t>(t.size() + 1));
  for (std::size_t i = 0; i <= s.size(); ++i)
    for (std::size_t j = 0; j <= t.size(); ++j) {
      if (i == 0 || j == 0) {
        d[i][j] = static_cast<std::int64_t>(i + j);
        continue;
      }
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (s[i - 1] != t[j - 1])});
      if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[s.size()][t.size()];
}

using Summary = std::vector<std::tuple<std::int64_t, std::int64_t, std::string, std::string>>;

Summary Summarize(const std::vector<Suggestion>& list) {
  Summary out;
  for (const Suggestion& s : list) {
    EXPECT_FALSE(s.form);
    out.emplace_back(s.distance, s.overlap_count, s.headword, s.normalized_headword);
  }
  return out;
}

// Every distinct normalised headword of ko-en in the files, compared with
// the term one by one; each near miss shown by its first exact entry.
Summary BruteForce(const db::Store& store, const std::vector<std::string>& files, const std::string& term,
                   std::int64_t limit, const std::string& source) {
  if (term.empty()) return {};
  std::vector<std::string> keys;
  for (const std::string& path : files) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(h, "SELECT normalized_headword FROM entries WHERE dictionary_group_id = 'ko-en'", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(h);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const std::int64_t max = JamoUnits(term).size() < 6 ? 1 : 2;
  std::vector<Suggestion> found;
  for (const std::string& key : keys) {
    const std::int64_t d = Osa(term, key);
    if (key == term || d > max) continue;
    auto entries = store.Exact(Context::Background(), "ko-en", key, -1, source);
    EXPECT_TRUE(entries.has_value());
    if (entries && !entries->empty())
      found.push_back({entries->front().headword, key, d, entries->front().overlap_count});
  }
  std::sort(found.begin(), found.end(), [](const Suggestion& a, const Suggestion& b) {
    return std::make_tuple(a.distance, -a.overlap_count, a.headword.size(), a.normalized_headword) <
           std::make_tuple(b.distance, -b.overlap_count, b.headword.size(), b.normalized_headword);
  });
  if (found.size() > static_cast<std::size_t>(limit)) found.resize(static_cast<std::size_t>(limit));
  return Summarize(found);
}

// Headwords of Latin letters and of Hangul syllables that share their jamo
// (a few leads, vowels and tails), a few other scripts' letters, and
// conjoining and compatibility jamo standing alone.
class RandomWords {
 public:
  explicit RandomWords(unsigned seed) : rng_(seed) {}

  enum class Script { kLatin, kHangul, kMixed };

  std::string Token(Script script) {
    static const char* const kLatin[] = {"a", "b", "c", "d", "e", "é", "ß", "-", "z"};
    static const char* const kOther[] = {"\u1100", "\u3131", "й", "\U0001F600"};
    if (script == Script::kLatin || (script == Script::kMixed && Chance(50)))
      return Chance(97) ? kLatin[Below(std::size(kLatin))] : kOther[Below(std::size(kOther))];
    if (Chance(97)) {
      // Neighbours in each and the last of each, so that a skip one too far
      // passes over a headword.
      static const int kLeads[] = {0, 1, 2, 18}, kVowels[] = {0, 1, 20}, kTails[] = {0, 1, 2, 27};
      std::string s;
      utf8proc_uint8_t buf[4];
      const auto cp = 0xAC00 + (kLeads[Below(4)] * 21 + kVowels[Below(3)]) * 28 + kTails[Below(4)];
      s.assign(reinterpret_cast<char*>(buf), static_cast<std::size_t>(utf8proc_encode_char(cp, buf)));
      return s;
    }
    return kOther[Below(std::size(kOther))];
  }

  // Each script alone or both, up to eight letters.
  std::string Word() {
    const auto script = static_cast<Script>(Below(3));
    std::string w;
    for (std::size_t n = 1 + Below(8); n > 0; --n) w += Token(script);
    return w;
  }

  // Up to three edits of whole code points, or a made-up word.
  std::string Term(const std::vector<std::string>& words) {
    if (Chance(15)) return Word();
    std::vector<std::string> cps;
    const std::string& base = words[Below(words.size())];
    for (std::size_t i = 0; i < base.size();) {
      std::size_t len = 1;
      while (i + len < base.size() && (static_cast<unsigned char>(base[i + len]) & 0xC0) == 0x80) ++len;
      cps.push_back(base.substr(i, len));
      i += len;
    }
    for (std::size_t edits = Below(4); edits > 0; --edits) {
      const std::size_t at = Below(cps.size() + 1);
      switch (Below(4)) {
        case 0:
          cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(at), Token(Script::kMixed));
          break;
        case 1:
          if (at < cps.size()) cps.erase(cps.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          if (at < cps.size()) cps[at] = Token(Script::kMixed);
          break;
        default:
          if (at + 1 < cps.size()) std::swap(cps[at], cps[at + 1]);
      }
    }
    std::string t;
    for (const std::string& c : cps) t += c;
    return t;
  }

  // Rows over a shared pool of normalised headwords, so that files and
  // sources share some; definitions of distinct lengths leave Exact's
  // order no ties.
  std::vector<Row> Rows(const std::vector<std::string>& pool, int count, int& serial) {
    static const char* const kSources[] = {"lingoes_a", "Naver_b", "daum", "LINGOES_c"};
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
      Row& r = rows.emplace_back();
      r.normalized = pool[Below(pool.size())];
      r.headword = Chance(30) ? r.normalized + "." : r.normalized;
      r.definition =
          std::string(static_cast<std::size_t>(++serial), 'd') + (Chance(20) ? "\xEF\xBF\xBD" : "");
      r.source = kSources[Below(std::size(kSources))];
      r.group = Chance(90) ? "ko-en" : "en-ko";
      r.overlap = static_cast<std::int64_t>(1 + Below(3));
    }
    return rows;
  }

  std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }

 private:
  std::mt19937 rng_;
};

// Random dictionaries in three files, once with the headword index in every
// file and once with one file without it (read by a scan), each walked in
// the files and in memory: all give the brute force's list, in its order.
TEST(NearMisses, SameAsBruteForceOnRandomDictionaries) {
  const char* const kSourcePrefixes[] = {"", "lingoes", " NAVER ", "d", "zz"};
  const std::int64_t kLimits[] = {1, 3, 10, 1000};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    RandomWords gen(seed);
    std::vector<std::string> pool;
    for (int i = 0; i < 300; ++i) pool.push_back(gen.Word());
    TempDir dir;
    std::vector<std::string> files;
    int serial = 0;
    for (const char* name : {"1.db", "2.db", "3.db"}) {
      const std::vector<Row> rows = gen.Rows(pool, 200, serial);
      files.push_back(dir.file(std::string("d/") + name));
      MakeDictionary(files.back(), rows);
      MakeDictionary(dir.file(std::string("scan/") + name), rows);
    }
    MakeDb(dir.file("scan/2.db"), "DROP INDEX idx_entries_group_norm;");
    auto indexed = MustOpen(dir.file("d"));
    auto scanned = MustOpen(dir.file("scan"));
    ASSERT_TRUE(indexed && scanned);
    HeadwordIndex indexed_keys(*indexed), scanned_keys(*scanned);
    for (HeadwordIndex* keys : {&indexed_keys, &scanned_keys}) {
      const Status built = keys->Build(Context::Background());
      ASSERT_TRUE(built) << built.error().message();
      ASSERT_NE(keys->Find("ko-en"), nullptr);
      ASSERT_NE(keys->Find("ko-en")->trie(), nullptr);
    }
    const struct {
      const db::Store* store;
      const HeadwordIndex* keys;
      const char* name;
    } walks[] = {{indexed.get(), nullptr, "indexed files"},
                 {scanned.get(), nullptr, "one file scanned"},
                 {indexed.get(), &indexed_keys, "in memory"},
                 {scanned.get(), &scanned_keys, "in memory, one file scanned"}};
    for (int t = 0; t < 60; ++t) {
      const std::string term = gen.Term(pool);
      const std::string source = kSourcePrefixes[gen.Below(std::size(kSourcePrefixes))];
      const std::int64_t limit = kLimits[gen.Below(std::size(kLimits))];
      const std::string where = "seed " + std::to_string(seed) + " term [" + term + "] source [" + source +
                                "] limit " + std::to_string(limit);
      const Summary want = BruteForce(*indexed, files, term, limit, source);
      for (const auto& walk : walks) {
        auto got =
            NearMisses(Context::Background(), *walk.store, "ko-en", term, limit, source, walk.keys, nullptr);
        ASSERT_TRUE(got.has_value()) << where << " (" << walk.name << "): " << ErrorText(got);
        ASSERT_EQ(Summarize(*got), want) << where << " (" << walk.name << ")";
      }
    }
  }
}

// Keys in memory that are not UTF-8 (their units, U+FFFD each, do not tell
// them apart), literal conjoining jamo beside the syllables they spell, and
// keys with no room for their trie: the answers of the files.
TEST(NearMisses, InMemoryAsInTheFilesForOddKeysAndWithoutTheTrie) {
  TempDir dir;
  std::vector<Row> rows;
  for (const char* key :
       {"ab\xFE", "ab\xFF", "ab\xEF\xBF\xBD", "abc", "abcd", "ab", "\xFF", "가", "\u1100\u1161",
        "\u1100\u1161\u11A8", "각", "가가", "나", "dictionary", "dictionery", "dictionaries"})
    rows.push_back({.headword = key, .definition = "d"});
  MakeDictionary(dir.file("d.db"), rows);
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  HeadwordIndex full(*store);
  ASSERT_TRUE(full.Build(Context::Background()));
  ASSERT_NE(full.Find("ko-en"), nullptr);
  const UnitTrie* trie = full.Find("ko-en")->trie();
  ASSERT_NE(trie, nullptr);
  EXPECT_EQ(trie->odd().size(), 3u);
  // Room for the keys and not for their trie: walked as they are.
  HeadwordIndex bare(*store, full.size().bytes - trie->bytes() + 64);
  ASSERT_TRUE(bare.Build(Context::Background()));
  ASSERT_NE(bare.Find("ko-en"), nullptr);
  EXPECT_EQ(bare.Find("ko-en")->trie(), nullptr);
  for (const char* term :
       {"abx", "ab", "a", "\xEF\xBF\xBD", "가", "각", "\u1100", "갇", "가나", "dictionari", "dictoinary"}) {
    auto want = NearMisses(Context::Background(), *store, "ko-en", term, 100, "");
    ASSERT_TRUE(want.has_value()) << term;
    for (const HeadwordIndex* keys : {&full, &bare}) {
      auto got = NearMisses(Context::Background(), *store, "ko-en", term, 100, "", keys, nullptr);
      ASSERT_TRUE(got.has_value()) << term;
      EXPECT_EQ(Summarize(*got), Summarize(*want)) << term << (keys == &full ? " (trie)" : " (keys)");
    }
  }
}

TEST(NearMisses, NothingForTermsOutOfBoundsAndErrorsPassUp) {
  TempDir dir;
  MakeDictionary(dir.file("d.db"), {{.headword = "사전"}, {.headword = "a"}, {.headword = "b"}});
  auto store = MustOpen(dir.file("d.db"));
  ASSERT_NE(store, nullptr);
  const auto count = [&](std::string_view term, std::int64_t limit) {
    auto got = NearMisses(Context::Background(), *store, "ko-en", term, limit, "");
    EXPECT_TRUE(got.has_value()) << ErrorText(got);
    return got ? got->size() : 99;
  };
  EXPECT_EQ(count("사잔", 5), 1u);
  EXPECT_EQ(count(" c\t", 5), 2u);  // trimmed like an exact term
  EXPECT_EQ(count("c", 0), 0u);
  EXPECT_EQ(count("c", -1), 0u);
  EXPECT_EQ(count("", 5), 0u);
  EXPECT_EQ(count("\xC3", 5), 0u);  // not UTF-8
  EXPECT_EQ(count(std::string(252, 'a') + "사전", 5), 0u);

  const Context canceled = Context::Background();
  canceled.Cancel();
  auto got = NearMisses(canceled, *store, "ko-en", "사잔", 5, "");
  EXPECT_EQ(ErrorText(got), "query headwords: context canceled");
}

TEST(EditDistance, CountsJamoAndNeighbourSwaps) {
  const struct {
    const char* a;
    const char* b;
    std::int64_t want;
  } cases[] = {
      {"사잔", "사전", 1},        // a vowel
      {"사전", "사정", 1},        // a tail
      {"사저", "사전", 1},        // a tail added
      {"각", "가가", 2},          // a lead is not the tail of the same letter
      {"닭", "달", 1},            // ㄺ is one tail
      {"가", "\u1100\u1161", 0},  // the syllable is its conjoining jamo
      {"가", "\u3131\u314F", 2},  // compatibility jamo are other letters
      {"dictionery", "dictionary", 1},
      {"dictoinary", "dictionary", 1},  // neighbours swapped
      {"ab", "ba", 1},
      {"ca", "abc", 3},  // a swapped pair is not edited again
      {"사a", "a사", 2},
      {"dict사전", "dict사정", 1},
      {"", "abc", 3},
      {"", "", 0},
      {"\xC3", "\xEF\xBF\xBD", 0},  // a broken byte counts as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.want) << c.b << " / " << c.a;
  }
  EXPECT_EQ(MaxEdits("abcde"), 1);
  EXPECT_EQ(MaxEdits("abcdef"), 2);
  EXPECT_EQ(MaxEdits("사전"), 1);  // five jamo
  EXPECT_EQ(MaxEdits("한국"), 2);  // six
}

}  // namespace
}  // namespace quillix::lookup
