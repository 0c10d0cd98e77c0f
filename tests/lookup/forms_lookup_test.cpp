// Exact lookups answered through dictionary forms, and suggestions: the
// forms with entries first, then the near misses. Runs on the language
// data of the machine (hunspell-ko, hunspell-en-us, wordnet-base).
#include <gtest/gtest.h>

#include <algorithm>

#include "base/utf8.h"
#include "db/dict_fixture.h"
#include "lookup/lookup.h"
#include "lookup/suggest.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// The group and languages are set because the fields Row fills in by itself suit the Korean rows,
// which the tests find in "ko-en" under "lingoes_ko_en".
Row English(std::string headword, std::string definition, std::string source = "wiki_en") {
  return {.headword = std::move(headword),
          .definition = std::move(definition),
          .source = std::move(source),
          .group = "en-ko",
          .source_language = "en",
          .target_language = "ko"};
}

class FormsLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // "run" stands in two sources so that the limit and the source prefix have something to choose
    // from. "ran" has an entry of its own, which must keep it from being answered through "run".
    MakeDictionary(dir_.file("d/1.db"), {English("run", "달리다"),
                                         English("run", "뛰다", "naver_en"),
                                         English("go", "가다"),
                                         English("child", "아이"),
                                         English("ran", "x", "other"),
                                         {.headword = "먹다", .definition = "eat"},
                                         {.headword = "사전", .definition = "dictionary", .overlap = 2},
                                         {.headword = "사진", .definition = "photo"}});
    store_ = MustOpen(dir_.file("d"));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use store_
    // without checking it.
    ASSERT_NE(store_, nullptr);
  }
  // A null forms pointer means the fixture's forms_, so this helper cannot ask for a lookup
  // without forms. Tests that need one call Find directly.
  Result<Outcome> Exact(std::string group, std::string term, std::int64_t limit = 20, std::string source = "",
                        const forms::Forms* forms = nullptr, forms::Wait wait = forms::Wait::kLoad) {
    return Find(Context::Background(), *store_,
                {.kind = Kind::kExact,
                 .group = std::move(group),
                 .term = std::move(term),
                 .limit = limit,
                 .source_prefix = std::move(source),
                 .forms = forms ? forms : &forms_,
                 .forms_wait = wait});
  }
  static std::vector<std::string> Headwords(const Outcome& o) {
    std::vector<std::string> out;
    for (const Hit& h : o.hits) out.push_back(h.entry.headword + "/" + h.entry.source_dict);
    return out;
  }
  // Declared before store_ and so destroyed after it: the store is closed before its directory
  // goes.
  TempDir dir_;
  std::unique_ptr<db::Store> store_;
  forms::Forms forms_;
};

TEST_F(FormsLookup, MissesAnsweredThroughTheirForms) {
  // The rows with source "none" and with limit 0 expect no forms: a form is named only when
  // entries were found through it under the same source and limit.
  const struct {
    std::string group, term;
    std::int64_t limit;
    std::string source;
    std::vector<std::string> want, forms;
  } cases[] = {
      {"en-ko", "children", 20, "", {"child/wiki_en"}, {"child"}},
      {"en-ko", " Went ", 20, "", {"go/wiki_en"}, {"go"}},
      {"en-ko", "running", 20, "", {"run/naver_en", "run/wiki_en"}, {"run"}},
      {"en-ko", "running", 1, "", {"run/naver_en"}, {"run"}},
      {"en-ko", "running", 20, "wiki", {"run/wiki_en"}, {"run"}},
      {"en-ko", "running", 20, "none", {}, {}},
      {"en-ko", "running", 0, "", {}, {}},
      {"ko-en", "먹었다", 20, "", {"먹다/lingoes_ko_en"}, {"먹다"}},
      {"ko-en", "사전을", 20, "", {"사전/lingoes_ko_en"}, {"사전"}},
      // A term with entries of its own is untouched ("ran" is a headword here).
      {"en-ko", "ran", 20, "", {"ran/other"}, {}},
      {"en-ko", "xyzzies", 20, "", {}, {}},
  };
  for (const auto& c : cases) {
    auto got = Exact(c.group, c.term, c.limit, c.source);
    ASSERT_TRUE(got) << c.term << ": " << got.error().message();
    auto headwords = Headwords(*got);
    // The order between sources is not part of this test, so the hits are sorted to match the
    // expected lists.
    std::sort(headwords.begin(), headwords.end());
    // With a limit of 1 either entry of "run" would do, so just the count is checked and the
    // expected headword is not compared.
    if (c.limit == 1) {
      EXPECT_EQ(got->hits.size(), 1u) << c.term;
    } else {
      EXPECT_EQ(headwords, c.want) << c.term;
    }
    EXPECT_EQ(got->forms, c.forms) << c.term;
    // The outcome carries the term only when forms answered, trimmed but with its case kept: "
    // Went " gives "Went", while "ran" gives an empty text.
    EXPECT_EQ(got->term, c.forms.empty() ? "" : std::string(utf8::TrimSpace(c.term))) << c.term;
  }
}

// Words as they stand in prose, against a dictionary that holds some of
// their words: the whole where it is held, else its words in order.
TEST_F(FormsLookup, ReadingsOfWordsInProse) {
  // A dictionary of its own, because the cases depend on exactly which words are held and which
  // are missing.
  TempDir dir;
  std::vector<Row> rows;
  // "구" and "글" are there as bait: together they spell the start of "구글의", which must still find
  // nothing. "들어있다" is left out until the end, so that "들어있는" has to be read as two words first.
  for (const char* w :
       {"들다", "있다", "설치", "프로그램", "사전", "허가", "키보드", "업그레이드", "구", "글"})
    rows.push_back({.headword = w, .definition = std::string(w) + " (en)"});
  rows.push_back(English("lighthouse", "등대"));
  rows.push_back(English("do", "하다"));
  rows.push_back(English("not", "아니다"));
  MakeDictionary(dir.file("1.db"), rows);
  auto store = MustOpen(dir.file("1.db"));
  ASSERT_NE(store, nullptr);
  const struct {
    std::string group, term;
    std::int64_t limit;
    // Each reading is a list of dictionary words that together make up the term.
    std::vector<std::vector<std::string>> readings;
    // Compared in the order returned, without sorting, since the entries have to follow the order
    // of the words in the term.
    std::vector<std::string> hits;
  } cases[] = {
      // several words in one: each word's entries, in order
      {"ko-en", "들어있는", 20, {{"들다", "있다"}}, {"들다", "있다"}},
      {"ko-en", "설치프로그램을", 20, {{"설치", "프로그램"}}, {"설치", "프로그램"}},
      {"en-ko", "don't", 20, {{"do", "not"}}, {"do", "not"}},
      // the limit cuts the words: the reading is not named whole
      {"ko-en", "들어있는", 1, {}, {"들다"}},
      // a noun made a verb, a suffix: the noun the dictionary holds
      {"ko-en", "업그레이드하려면", 20, {{"업그레이드"}}, {"업그레이드"}},
      {"ko-en", "키보드용으로", 20, {{"키보드"}}, {"키보드"}},
      // copied with the punctuation around it
      {"ko-en", "사전을,", 20, {{"사전"}}, {"사전"}},
      {"ko-en", "(사전)", 20, {{"사전"}}, {"사전"}},
      {"ko-en", "「사전」", 20, {{"사전"}}, {"사전"}},
      {"ko-en", "『사전을』…", 20, {{"사전"}}, {"사전"}},
      {"ko-en", "·사전·", 20, {{"사전"}}, {"사전"}},
      {"en-ko", "\"Lighthouse,\"", 20, {{"lighthouse"}}, {"lighthouse"}},
      // no one-syllable guess for what the grammar does not explain
      {"ko-en", "구글의", 20, {}, {}},
      {"ko-en", "...", 20, {}, {}},
  };
  // With limit 1, "들어있는" yields the hit "들다" but no reading, because "있다" was cut off and half a
  // reading must not pass for the whole.
  for (const auto& c : cases) {
    auto got =
        Find(Context::Background(), *store,
             {.kind = Kind::kExact, .group = c.group, .term = c.term, .limit = c.limit, .forms = &forms_});
    ASSERT_TRUE(got) << c.term;
    std::vector<std::string> hits;
    for (const Hit& h : got->hits) hits.push_back(h.entry.headword);
    EXPECT_EQ(hits, c.hits) << c.term;
    EXPECT_EQ(got->readings, c.readings) << c.term;
  }
  // Without forms the punctuation still goes, and nothing else is tried.
  auto bare = Find(Context::Background(), *store, {.kind = Kind::kExact, .group = "ko-en", .term = "(사전)"});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->hits.size(), 1u);
  auto off = Find(Context::Background(), *store, {.kind = Kind::kExact, .group = "ko-en", .term = "사전을,"});
  ASSERT_TRUE(off);
  // The comma is gone, but "사전을" itself is no headword, and without forms the particle stays on.
  EXPECT_TRUE(off->hits.empty());
  // The joined verb where the dictionary holds it.
  rows.push_back({.headword = "들어있다", .definition = "be in"});
  // The new file holds the earlier rows as well, so both the joined verb and its two parts could
  // answer. The single expected reading shows that the whole word wins and the parts are not
  // added.
  MakeDictionary(dir.file("2.db"), rows);
  auto joined = MustOpen(dir.file("2.db"));
  auto got = Find(Context::Background(), *joined,
                  {.kind = Kind::kExact, .group = "ko-en", .term = "들어있는", .forms = &forms_});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->readings, (std::vector<std::vector<std::string>>{{"들어있다"}}));
}

TEST_F(FormsLookup, NoFormsWithoutTheDataOrBeforeItIsLoaded) {
  // Directories without data are not an error: the lookup succeeds with no hits.
  const forms::Forms missing(
      forms::DataPaths{.hunspell_dir = dir_.file("none"), .wordnet_dir = dir_.file("none")});
  auto got = Exact("en-ko", "children", 20, "", &missing);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->hits.empty());
  // A fresh object, since forms_ may already be loaded. With kIfReady the lookup does not wait for
  // the data and answers without forms.
  const forms::Forms unloaded;
  got = Exact("en-ko", "children", 20, "", &unloaded, forms::Wait::kIfReady);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->hits.empty());
}

TEST_F(FormsLookup, SuggestionsPutFormsBeforeNearMisses) {
  // Gives each suggestion as headword, distance and, for a dictionary form, ":form". The check
  // inside is an EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto suggest = [&](std::string group, std::string term, std::int64_t limit, const forms::Forms* f) {
    std::vector<std::string> out;
    auto got = Suggest(Context::Background(), *store_,
                       {.group = std::move(group), .term = std::move(term), .limit = limit, .forms = f});
    EXPECT_TRUE(got) << (got ? "" : got.error().message());
    if (got)
      for (const Suggestion& s : *got)
        out.push_back(s.headword + ":" + std::to_string(s.distance) + (s.form ? ":form" : ""));
    return out;
  };
  using V = std::vector<std::string>;
  // Distances count the letters inside a syllable, not whole syllables: "사잔" differs from both
  // words by one vowel.
  EXPECT_EQ(suggest("ko-en", "사잔", 20, &forms_), (V{"사전:1", "사진:1"}));
  EXPECT_EQ(suggest("ko-en", "사잔", 1, &forms_), (V{"사전:1"}));
  // Dropping "을" removes its three letters, hence 3. The punctuation in the next case adds nothing
  // to that.
  EXPECT_EQ(suggest("ko-en", "사전을", 20, &forms_), (V{"사전:3:form"}));
  EXPECT_EQ(suggest("ko-en", "「사전을」,", 20, &forms_), (V{"사전:3:form"}));
  EXPECT_EQ(suggest("ko-en", "(사잔)", 1, &forms_), (V{"사전:1"}));
  // "runs" is one edit from "run": listed once, as its form.
  EXPECT_EQ(suggest("en-ko", "runs", 20, &forms_), (V{"run:1:form"}));
  // Without forms the same word is still found, now as a plain near miss.
  EXPECT_EQ(suggest("en-ko", "runs", 20, nullptr), (V{"run:1"}));
  // A limit of 0 and a blank term are valid requests with an empty answer, not errors.
  EXPECT_EQ(suggest("en-ko", "runs", 0, &forms_), V{});
  EXPECT_EQ(suggest("en-ko", "  ", 5, &forms_), V{});
}

}  // namespace
}  // namespace quillix::lookup
