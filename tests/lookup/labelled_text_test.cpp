// Words as they stand in real prose, looked up through the one lookup path:
// the labelled sets of labelled/ (see labelled/README.md) against a
// dictionary of hunspell-ko's base forms and WordNet's lemmas. Prints the
// scores per class and holds the targets: where the dictionary holds a
// right form, the first form shown is one for at least 97% of the words and
// a wrong one for at most 1%; where it holds none, a form is shown for at
// most 2%. Runs on the language data of the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/utf8.h"
#include "db/dict_fixture.h"
#include "lookup/lookup.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// Built on the source directory set at compile time, so the sets are found whatever directory the
// test runs in.
const std::filesystem::path kLabelled = std::filesystem::path(QUILLIX_SOURCE_DIR) / "tests/lookup/labelled";

// Blank lines and lines starting with '#' are dropped. A file that cannot be opened gives an empty
// list and no error, so a caller that needs data has to check the count itself.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// Keeps empty fields and returns at least one: "a||b" gives "a", "" and "b", and "" gives one
// empty string. After the last separator `end` is npos, and substr cuts the oversized count to the
// rest of the text.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find(sep, at);
    out.emplace_back(text.substr(at, end - at));
    if (end == std::string_view::npos) return out;
    at = end + 1;
  }
}

// hunspell-ko's base forms: its words but those whose only flags are the
// forms it lists ready inflected (2, 3, 4: 가까운, 눌러, 지울).
std::set<std::string> KoreanHeadwords(const std::string& dic) {
  std::set<std::string> words;
  std::ifstream in(dic);
  std::string line;
  std::getline(in, line);  // the count
  // Maps each word to whether any of its lines makes it a base form. A word may stand on several
  // lines, so nothing goes into `words` until all are read.
  std::map<std::string, bool> base;
  while (std::getline(in, line)) {
    const std::size_t slash = line.find('/');
    const std::string flag = slash == std::string::npos ? "" : line.substr(slash + 1);
    auto word = utf8::Nfc(line.substr(0, slash));
    if (!word || word->empty()) continue;
    // The whole flag field is compared, so a word is left out only if every line of it carries
    // exactly 2, 3 or 4. A line without a slash has an empty flag and counts as a base form.
    base[*word] = base[*word] || !(flag == "2" || flag == "3" || flag == "4");
  }
  for (auto& [w, is_base] : base)
    if (is_base) words.insert(w);
  return words;
}

// WordNet's lemmas, words apart by spaces.
std::set<std::string> EnglishHeadwords(const std::string& dir) {
  std::set<std::string> words;
  for (const char* pos : {"noun", "verb", "adj", "adv"}) {
    std::ifstream in(dir + "/index." + pos);
    for (std::string line; std::getline(in, line);) {
      // The licence text at the head of WordNet's index files is indented by spaces; lemma lines
      // are not.
      if (line.empty() || line[0] == ' ') continue;
      std::string lemma = line.substr(0, line.find(' '));
      std::ranges::replace(lemma, '_', ' ');
      words.insert(lemma);
    }
  }
  return words;
}

// `right` and `wrong` are parts of `held`, and what remains of it are words for which nothing was
// shown; `claimed` is a part of `not_held`.
struct Score {
  int held = 0, right = 0, wrong = 0, not_held = 0, claimed = 0;
  void Add(const Score& o) {
    held += o.held, right += o.right, wrong += o.wrong, not_held += o.not_held, claimed += o.claimed;
  }
};

std::string Percent(int part, int whole) {
  if (whole == 0) return "-";
  std::ostringstream out;
  out.precision(1);
  out << std::fixed << 100.0 * part / whole << "%";
  return out.str();
}

// The dictionary is built once for the suite and shared through static pointers, since reading the
// word lists and writing the database for each test would be slow. A null `store_` marks that the
// language data is missing.
class LabelledText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists("/usr/share/hunspell/ko.dic") ||
        !std::filesystem::exists("/usr/share/wordnet/index.noun"))
      return;
    ko_ = new std::set<std::string>(KoreanHeadwords("/usr/share/hunspell/ko.dic"));
    en_ = new std::set<std::string>(EnglishHeadwords("/usr/share/wordnet"));
    // The extra words join the sets before the rows are made, so the database and the test for a
    // held form in Run see the same headwords.
    for (const std::string& w : Lines(kLabelled / "ko_extra.txt")) ko_->insert(w);
    for (const std::string& w : Lines(kLabelled / "en_extra.txt")) en_->insert(w);
    std::vector<Row> rows;
    for (const std::string& w : *ko_) rows.push_back({.headword = w, .definition = "-"});
    for (const std::string& w : *en_)
      rows.push_back({.headword = w,
                      .definition = "-",
                      .source = "wordnet",
                      .group = "en-ko",
                      .source_language = "en",
                      .target_language = "ko"});
    dir_ = new TempDir();
    MakeDictionary(dir_->file("words.db"), rows);
    // The suite owns the raw pointer from here on; TearDownTestSuite deletes it.
    store_ = MustOpen(dir_->file("words.db")).release();
    forms_ = new forms::Forms();
  }
  // The store goes before the directory that holds its file. After a skipped suite the pointers
  // are null, and deleting them does nothing.
  static void TearDownTestSuite() {
    delete forms_;
    delete store_;
    delete dir_;
    delete ko_;
    delete en_;
  }
  void SetUp() override {
    if (store_ == nullptr) GTEST_SKIP() << "hunspell-ko or wordnet-base not installed";
  }

  // Scores the set of `file` per class, printed; the sum of all classes.
  static Score Run(const std::string& file, const std::string& group,
                   const std::set<std::string>& headwords) {
    std::map<std::string, Score> by_class;
    std::vector<std::string> faults;
    for (const std::string& line : Lines(kLabelled / file)) {
      const std::vector<std::string> cols = Split(line, '\t');
      EXPECT_GE(cols.size(), 3u) << line;
      // EXPECT_GE does not end the function, so a short line has to be skipped before cols[1] and
      // cols[2] are read.
      if (cols.size() < 3) continue;
      const std::string& term = cols[0];
      const std::vector<std::string> right = Split(cols[1], '|');
      // A right form may be several words joined by '+', and all of them must be headwords:
      // "a+b|c" is held if both a and b are, or if c is.
      const bool held = std::ranges::any_of(right, [&](const std::string& r) {
        return std::ranges::all_of(Split(r, '+'),
                                   [&](const std::string& w) { return headwords.contains(w); });
      });
      auto outcome = Find(Context::Background(), *store_,
                          {.kind = Kind::kExact, .group = group, .term = term, .forms = forms_});
      EXPECT_TRUE(outcome.has_value()) << term;
      // Stays empty when the lookup fails or finds nothing, which then counts as no form shown.
      std::string first;
      // A word the dictionary holds as it stands is its own form.
      if (outcome && outcome->readings.empty() && !outcome->hits.empty())
        first = outcome->hits[0].entry.normalized_headword;
      // Joins the words of the first reading as the labelled column does, so a reading of a and b
      // becomes "a+b" and can be compared as one string.
      if (outcome && !outcome->readings.empty())
        for (const std::string& w : outcome->readings.front()) first += (first.empty() ? "" : "+") + w;
      Score& s = by_class[cols[2]];
      if (held) {
        ++s.held;
        // Any listed form counts as right, even one the dictionary lacks, as long as another one
        // made the word held.
        if (std::ranges::find(right, first) != right.end()) {
          ++s.right;
        } else if (!first.empty()) {
          ++s.wrong;
          faults.push_back("wrong: " + term + " -> " + first + " (want " + cols[1] + ")");
        } else {
          faults.push_back("none: " + term + " (want " + cols[1] + ")");
        }
      } else {
        ++s.not_held;
        if (!first.empty()) {
          ++s.claimed;
          faults.push_back("claimed: " + term + " -> " + first);
        }
      }
    }
    Score total;
    std::cout << file << ": class, held, right, wrong, not held, claimed\n";
    for (const auto& [name, s] : by_class) {
      total.Add(s);
      std::cout << "  " << name << "\t" << s.held << "\t" << Percent(s.right, s.held) << "\t"
                << Percent(s.wrong, s.held) << "\t" << s.not_held << "\t" << Percent(s.claimed, s.not_held)
                << "\n";
    }
    std::cout << "  all\t" << total.held << "\t" << Percent(total.right, total.held) << "\t"
              << Percent(total.wrong, total.held) << "\t" << total.not_held << "\t"
              << Percent(total.claimed, total.not_held) << "\n";
    for (const std::string& f : faults) std::cout << "  " << f << "\n";
    return total;
  }

  // Compares products of whole numbers, so nothing is rounded: of 200 held words at least 194 must
  // be right and at most 2 wrong. With no words at all every target holds.
  static void ExpectTargets(const Score& s) {
    EXPECT_GE(s.right * 100, s.held * 97) << "right first for fewer than 97%";
    EXPECT_LE(s.wrong * 100, s.held * 1) << "wrong first for more than 1%";
    EXPECT_LE(s.claimed * 100, s.not_held * 2) << "a form claimed for more than 2% of the words not held";
  }

  static TempDir* dir_;
  static db::Store* store_;
  static forms::Forms* forms_;
  static std::set<std::string>* ko_;
  static std::set<std::string>* en_;
};
TempDir* LabelledText::dir_ = nullptr;
db::Store* LabelledText::store_ = nullptr;
forms::Forms* LabelledText::forms_ = nullptr;
std::set<std::string>* LabelledText::ko_ = nullptr;
std::set<std::string>* LabelledText::en_ = nullptr;

TEST_F(LabelledText, KoreanEojeolFindTheirDictionaryForms) {
  const Score s = Run("ko.tsv", "ko-en", *ko_);
  // Empty scores would meet every target, so this floor makes a missing or shrunken set fail.
  EXPECT_GE(s.held + s.not_held, 500);
  ExpectTargets(s);
}

TEST_F(LabelledText, EnglishWordsFindTheirDictionaryForms) { ExpectTargets(Run("en.tsv", "en-ko", *en_)); }

}  // namespace
}  // namespace quillix::lookup
