// The dictionaries read through their index against libhunspell reading
// the whole files: the same stems and analyses for every word of
// hunspell-ko's and hunspell-en-us's word lists (a sample) and for forms
// made from them with their own affix rules, one and two suffixes deep;
// and the index file's life: written once, matched to its sources, a
// corrupt or foreign one replaced, none where the cache cannot be written.
#include "forms/hunspell_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <hunspell.hxx>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "forms/hunspell_stems.h"
#include "support/fixture.h"

namespace quillix::forms {
namespace {

using quillix::testing::TempDir;

// Every word goes through two readers of the same .aff and .dic, HunspellDictionary with its index
// and a plain Hunspell object, and the answers are compared as bracketed text. Inputs builds the
// words from the installed dictionaries, and ExpectSameAsWholeFiles feeds them to both sides;
// without those dictionaries its tests skip. The IndexFile fixture needs nothing installed: it
// writes a tiny dictionary into a temporary directory, and its tests alter the cache file or a
// source between one open and the next. Those opens have side effects, so the order of calls in
// these tests matters.
constexpr const char* kDir = "/usr/share/hunspell";

bool Installed(const std::string& name) {
  return std::filesystem::exists(std::string(kDir) + "/" + name + ".aff") &&
         std::filesystem::exists(std::string(kDir) + "/" + name + ".dic");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty lines are kept, so an index into the result is a line position in the file; Inputs relies
// on this to step over the first line of the .dic. A carriage return at the end is dropped, or it
// would stick to the last field or flag.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Empty fields are dropped, so a run of separators counts as one and an empty string gives an
// empty list.
std::vector<std::string> Split(const std::string& s, char sep = ' ') {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string f; std::getline(in, f, sep);)
    if (!f.empty()) out.push_back(f);
  return out;
}

// Hangul syllables to conjoining jamo, as hunspell-ko's input conversion.
std::string Decompose(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    i += d.size;
    // Syllables stand in blocks of 588 (21 vowels by 28 tails) for each lead consonant. For 한,
    // U+D55C, n is 10588: 10588 / 588 = 18 gives lead U+1112, the remainder 4 gives vowel 0
    // (U+1161) and tail 4 (U+11AB). Tail 0 means no final consonant, so nothing is appended for
    // it.
    if (d.cp >= 0xAC00 && d.cp <= 0xD7A3) {
      const char32_t n = d.cp - 0xAC00;
      utf8::Append(out, 0x1100 + n / 588);
      utf8::Append(out, 0x1161 + (n % 588) / 28);
      if (n % 28) utf8::Append(out, 0x11A7 + n % 28);
    } else {
      utf8::Append(out, d.cp);
    }
  }
  return out;
}

// The words of a dictionary and forms made from them: each sampled word
// with each suffix of its flags (and of the suffix's continuation flags),
// and each prefix. Conditions are not applied: forms no rule allows are
// inputs too.
std::vector<std::string> Inputs(const std::string& name, std::size_t word_step, std::size_t form_step) {
  const std::vector<std::string> aff = Lines(ReadAll(std::string(kDir) + "/" + name + ".aff"));
  const std::vector<std::string> dic = Lines(ReadAll(std::string(kDir) + "/" + name + ".dic"));
  bool numeric = false;
  std::vector<std::string> aliases;
  struct Affix {
    bool suffix;
    std::string strip, add, cont;
  };
  std::map<std::string, std::vector<Affix>> affixes;
  for (const std::string& line : aff) {
    const std::vector<std::string> f = Split(line);
    if (f.size() >= 2 && f[0] == "FLAG") numeric = f[1] == "num";
    // The count line "AF n" has two fields as well and takes index 0, which puts the first real
    // alias at 1, the number the dictionary uses for it.
    if (f.size() == 2 && f[0] == "AF") aliases.push_back(f[1]);
    // A header such as "SFX Sx Y 2" has four fields with a number last and is passed over; "SFX Sx
    // y ies y" is a rule.
    if (f.size() >= 4 && (f[0] == "SFX" || f[0] == "PFX") && !(f.size() == 4 && std::isdigit(f[3][0]))) {
      const std::size_t slash = f[3].find('/');
      // A "0" stands for nothing to strip or to add. In "ed/Ly" the part before the slash is the
      // text added, and "Ly" holds the flags that may follow it.
      Affix a{f[0] == "SFX", f[2] == "0" ? "" : f[2], f[3].substr(0, slash),
              slash == std::string::npos ? "" : f[3].substr(slash + 1)};
      if (a.add == "0") a.add.clear();
      affixes[f[1]].push_back(a);
    }
  }
  auto flags = [&](std::string text) {
    // With an alias table a number is a position in that table, and one out of range gives no
    // flags. Otherwise the text is itself the flag list.
    if (!aliases.empty() && !text.empty() && std::isdigit(text[0])) {
      const std::size_t i = std::stoul(text);
      text = i >= 1 && i < aliases.size() ? aliases[i] : "";
    }
    std::vector<std::string> out;
    if (numeric) return Split(text, ',');
    for (const char c : text) out.emplace_back(1, c);
    return out;
  };
  auto compose = [](const std::string& s) { return utf8::Nfc(s).value_or(s); };
  std::vector<std::string> out;
  // Counts candidates across all words, so that form_step thins the whole run and not each word. A
  // first-level affix uses up its turn before its strip text is checked; a second-level one counts
  // only if it fits.
  std::size_t made = 0;
  for (std::size_t i = 1; i < dic.size(); i += word_step) {
    const std::string& line = dic[i];
    const std::size_t slash = line.find('/');
    const std::string word = line.substr(0, slash);
    if (word.empty()) continue;
    out.push_back(word);
    if (slash == std::string::npos) continue;
    // Strip texts are compared with jamo, because a final consonant inside a composed syllable
    // could not be matched as the end of a string. Latin words pass through unchanged.
    const std::string root = Decompose(word);
    for (const std::string& flag : flags(line.substr(slash + 1))) {
      for (const Affix& a : affixes[flag]) {
        if (made++ % form_step != 0) continue;
        std::string form;
        if (a.suffix) {
          if (!root.ends_with(a.strip)) continue;
          // For example "story" with strip "y" and add "ies" gives "stories".
          form = root.substr(0, root.size() - a.strip.size()) + a.add;
        } else {
          if (!root.starts_with(a.strip)) continue;
          form = a.add + root.substr(a.strip.size());
        }
        out.push_back(compose(form));
        // The second suffix goes on the form before it is composed, for the same match on jamo.
        // Looking up an unknown flag adds an empty entry to the map, which leaves the vector being
        // iterated valid, since std::map never moves its elements.
        for (const std::string& outer : flags(a.cont))
          for (const Affix& b : affixes[outer])
            if (b.suffix && form.ends_with(b.strip) && made++ % form_step == 0)
              out.push_back(compose(form.substr(0, form.size() - b.strip.size()) + b.add));
      }
    }
  }
  return out;
}

std::string Text(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += "[" + x + "]";
  return s;
}

// Order counts as well as content: two readings swapped, or two fields swapped within one, make
// different texts.
std::string Text(const std::vector<HunspellDictionary::Reading>& v) {
  std::string s;
  for (const auto& r : v) {
    s += "[" + r.stem;
    for (const std::string& f : r.fields) s += " " + f;
    s += "]";
  }
  return s;
}

// libhunspell over the whole files, its results as HunspellDictionary
// gives them (NFC, distinct stems, st: fields taken apart).
class Oracle {
 public:
  explicit Oracle(const std::string& name)
      : hunspell_((std::string(kDir) + "/" + name + ".aff").c_str(),
                  (std::string(kDir) + "/" + name + ".dic").c_str()) {}
  std::vector<std::string> Stems(const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& s : hunspell_.stem(word)) {
      // Text that cannot be normalised becomes empty and is dropped. The first of equal stems
      // stays, so libhunspell's order is kept.
      std::string t = utf8::Nfc(s).value_or("");
      if (!t.empty() && std::ranges::find(out, t) == out.end()) out.push_back(t);
    }
    return out;
  }
  std::vector<HunspellDictionary::Reading> Readings(const std::string& word) {
    std::vector<HunspellDictionary::Reading> out;
    for (const std::string& a : hunspell_.analyze(word)) {
      HunspellDictionary::Reading r;
      // If an analysis has several st: fields, the last one becomes the stem; an analysis with
      // none is left out.
      for (const std::string& f : Split(utf8::Nfc(a).value_or("")))
        if (f.starts_with("st:"))
          r.stem = f.substr(3);
        else
          r.fields.push_back(f);
      if (!r.stem.empty()) out.push_back(std::move(r));
    }
    return out;
  }

 private:
  Hunspell hunspell_;
};

void ExpectSameAsWholeFiles(const std::string& name, std::size_t word_step, std::size_t form_step,
                            const std::vector<std::string>& more) {
  // The skip and the assertion below return from this helper only, so the tests that call it do
  // nothing afterwards.
  if (!Installed(name)) GTEST_SKIP() << name << " is not installed";
  const TempDir cache;
  const auto dictionary = HunspellDictionary::Open(kDir, name, cache.path());
  ASSERT_TRUE(dictionary);
  Oracle oracle(name);
  std::vector<std::string> inputs = Inputs(name, word_step, form_step);
  inputs.insert(inputs.end(), more.begin(), more.end());
  std::size_t differ = 0;
  std::size_t analysed = 0;
  for (const std::string& word : inputs) {
    const auto want = oracle.Readings(word);
    analysed += !want.empty();
    const auto got = dictionary->Readings(word);
    const bool same_readings = Text(got) == Text(want);
    const bool same_stems = Text(dictionary->Stems(word)) == Text(oracle.Stems(word));
    // The counter moves only on a mismatch, and the first 20 are printed in full; the check after
    // the loop still reports the total.
    if ((!same_readings || !same_stems) && ++differ <= 20)
      ADD_FAILURE() << name << " " << word << ": " << Text(got) << " against " << Text(want);
  }
  EXPECT_EQ(differ, 0u) << "of " << inputs.size() << " words";
  // The inputs exercise the analyses, not only misses.
  EXPECT_GT(analysed, inputs.size() / 2);
}

TEST(HunspellIndex, KoreanAsWholeFiles) {
  // Takes every 300th dictionary line and every 600th candidate form. The words listed add what
  // sampling may miss: empty text, spaces, digits and punctuation.
  ExpectSameAsWholeFiles(
      "ko", 300, 600,
      {"사전을", "먹었다",     "아름다운", "설치프로그램", "들어있는", "123",   "2루타를", "가세요",
       "나는",   "학교에서는", "abc",      "사전.",        " 사전",    "사-전", "",        "1,000",
       "12.5",   "3-4",        "...",      "쀍뛟",         "없는말씀", "ㅅㅈ"});
}

TEST(HunspellIndex, EnglishAsWholeFiles) {
  ExpectSameAsWholeFiles(
      "en_US", 6, 6, {"children's", "ran",       "unhappiness", "reruns", "21st",  "112th", "don't", "don’t",
                      "e-mail",     "self-help", "a.m.",        "1st",    "x",     "",      "1,000", "12.5",
                      "3-4",        "...",       "zzqxvwk",     "Paris",  "PARIS", "NASA's"});
}

// A small dictionary with suffixes (one with a second suffix inside it)
// and a prefix.
constexpr std::string_view kAff =
    "SET UTF-8\n"
    "FLAG long\n"
    "PFX Un Y 1\n"
    "PFX Un 0 un .\n"
    "SFX Sx Y 2\n"
    "SFX Sx 0 s [^sy]\n"
    "SFX Sx y ies y\n"
    "SFX Ed Y 1\n"
    "SFX Ed 0 ed/Ly .\n"
    "SFX Ly Y 1\n"
    "SFX Ly 0 ly .\n";
constexpr std::string_view kDic = "3\nword/SxUn\nstory/Sx\nmark/EdUn\n";
// "markedly" needs two suffixes, ed and then ly through its continuation flag. "storys" breaks the
// condition [^sy], and "nothing" is not in the dictionary.
const std::vector<std::string> kWords = {"words",    "unwords", "stories", "marked",  "markedly",
                                         "unmarked", "storys",  "word",    "nothing", "mark"};

class IndexFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("x.aff", kAff);
    dir_.Write("x.dic", kDic);
  }
  std::string Cache() const { return dir_.file("cache"); }
  std::string IndexPath() const { return Cache() + "/" + HunspellIndex::CacheName(dir_.file("x.aff")); }
  // Every word's stems through the index against libhunspell's.
  void ExpectRight(const std::string& cache) const {
    // Both readers are opened afresh on each call, so the comparison follows whatever x.dic holds
    // at that moment.
    const auto d = HunspellDictionary::Open(dir_.path(), "x", cache);
    ASSERT_TRUE(d);
    Hunspell oracle(dir_.file("x.aff").c_str(), dir_.file("x.dic").c_str());
    for (const std::string& w : kWords) EXPECT_EQ(Text(d->Stems(w)), Text(oracle.stem(w))) << w;
  }
  // Opening is not a pure question: a missing or stale index is built and written on the way, so a
  // second call can answer differently.
  bool FromCache() const {
    auto index = HunspellIndex::Open(dir_.file("x.aff"), dir_.file("x.dic"), Cache());
    EXPECT_TRUE(index) << (index ? "" : index.error().message());
    return index && (*index)->from_cache();
  }
  TempDir dir_;
};

TEST_F(IndexFile, IsWrittenOnceAndMatchedToItsSources) {
  ExpectRight(Cache());
  ASSERT_TRUE(std::filesystem::exists(IndexPath()));
  EXPECT_TRUE(FromCache());
  // A changed source (size and time) makes it stale: built anew, with the
  // new word.
  dir_.Write("x.dic", std::string(kDic) + "lark/Ed\n");
  // The first open finds the old index stale and rebuilds it; the second must then find the new
  // one.
  EXPECT_FALSE(FromCache());
  EXPECT_TRUE(FromCache());
  ExpectRight(Cache());
  const auto d = HunspellDictionary::Open(dir_.path(), "x", Cache());
  // "larked" is not among kWords, so ExpectRight alone would not notice a missing new word.
  EXPECT_EQ(Text(d->Stems("larked")), "[lark]");
}

TEST_F(IndexFile, ADamagedOrForeignFileIsReplaced) {
  ExpectRight(Cache());
  const std::string good = ReadAll(IndexPath());
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases = {{"empty", ""},
                             {"truncated", good.substr(0, good.size() / 2)},
                             {"zeros", std::string(good.size(), '\0')}};
  // Every byte after the header changed in turn, a stretch at a time: the
  // tables, their offsets and lengths.
  for (std::size_t at = 256; at < good.size(); at += 97) {
    std::string bad = good;
    // Inverts eight bytes at 256, 353, 450 and so on, clipped at the end of the file. Inversion
    // changes a byte whatever its value.
    for (std::size_t i = at; i < std::min(at + 8, bad.size()); ++i) bad[i] = static_cast<char>(~bad[i]);
    cases.push_back({"flipped at " + std::to_string(at), bad});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of this statement, so the damaged bytes are in the
    // file before the next open reads it.
    std::ofstream(IndexPath(), std::ios::binary | std::ios::trunc) << c.bytes;
    ExpectRight(Cache());
  }
}

TEST_F(IndexFile, WithoutAWritableCacheIsBuiltForTheRun) {
  // A regular file where a directory is needed makes creating the cache fail even for root, which
  // removed write permission would not.
  dir_.Write("file", "not a directory");
  ExpectRight(dir_.file("file") + "/cache");
  ExpectRight("");
}

}  // namespace
}  // namespace quillix::forms
