#include "forms/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "support/fixture.h"

namespace quillix::forms {
namespace {

using quillix::testing::TempDir;

struct Row {
  std::string term;
  std::string form;     // expected among the forms
  std::size_t at_most;  // at this position or before
};

// One Forms with the installed data for the whole suite: each load of the
// Korean dictionary costs most of a second.
class InstalledData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { forms_ = new Forms(); }
  static void TearDownTestSuite() {
    delete forms_;
    forms_ = nullptr;
  }
  static std::vector<std::string> Of(std::string_view language, std::string_view term) {
    return forms_->Of(language, term, Wait::kLoad);
  }
  static void ExpectRows(std::string_view language, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      const std::vector<std::string> forms = Of(language, row.term);
      const auto it = std::ranges::find(forms, row.form);
      EXPECT_TRUE(it != forms.end() && static_cast<std::size_t>(it - forms.begin()) <= row.at_most)
          << row.term << " -> " << row.form << " (at most at " << row.at_most
          << "), got: " << ::testing::PrintToString(forms);
      // Distinct, in NFC, never the term itself.
      std::vector<std::string> sorted = forms;
      std::ranges::sort(sorted);
      EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end()) << row.term;
      EXPECT_EQ(std::ranges::find(forms, row.term), forms.end()) << row.term;
      for (const std::string& form : forms) EXPECT_EQ(utf8::Nfc(form), form) << row.term;
    }
  }
  static Forms* forms_;
};
Forms* InstalledData::forms_ = nullptr;

TEST_F(InstalledData, KoreanNounsWithParticles) {
  ExpectRows(
      "ko",
      {
          {"사전을", "사전", 0}, {"사과를", "사과", 0}, {"학생이", "학생", 0},     {"나라가", "나라", 0},
          {"책은", "책", 0},     {"바다는", "바다", 0}, {"학교에서", "학교", 0},   {"집으로", "집", 0},
          {"학교로", "학교", 0}, {"나의", "나", 0},     {"친구도", "친구", 0},     {"친구에게도", "친구", 0},
          {"물을", "물", 0},     {"이름을", "이름", 0}, {"학생입니다", "학생", 0}, {"나는", "나", 0},
          {"너를", "너", 0},     {"우리는", "우리", 0}, {"내가", "나", 0},         {"제가", "저", 0},
      });
}

TEST_F(InstalledData, KoreanVerbAndAdjectiveEndings) {
  ExpectRows("ko", {
                       // tenses and connectives
                       {"먹었다", "먹다", 0},
                       {"갔다", "가다", 0},
                       {"먹겠습니다", "먹다", 0},
                       {"먹고", "먹다", 0},
                       {"먹는", "먹다", 0},
                       {"공부했다", "공부하다", 0},
                       // polite and honorific
                       {"했습니다", "하다", 0},
                       {"먹어요", "먹다", 0},
                       {"예뻤어요", "예쁘다", 0},
                       {"읽으세요", "읽다", 0},
                       {"하세요", "하다", 0},
                       {"가세요", "가다", 1},
                       {"하셨다", "하다", 0},
                       {"가셨다", "가다", 2},
                       {"계세요", "계시다", 0},
                       {"주무세요", "주무시다", 0},
                       // irregular classes: ㅂ, ㄷ, ㅅ, ㅎ, 르, 러, 우
                       {"아름다운", "아름답다", 0},
                       {"도와", "돕다", 0},
                       {"추워요", "춥다", 0},
                       {"들어", "듣다", 1},
                       {"걸어서", "걷다", 1},
                       {"지어", "짓다", 0},
                       {"나았다", "낫다", 0},
                       {"파래", "파랗다", 0},
                       {"그런", "그렇다", 0},
                       {"하얀", "하얗다", 0},
                       {"몰라", "모르다", 1},
                       {"달라요", "다르다", 0},
                       {"이르러", "이르다", 0},
                       {"푸르러", "푸르다", 0},
                       {"퍼", "푸다", 0},
                   });
}

TEST_F(InstalledData, EnglishInflections) {
  ExpectRows("en", {
                       // plurals
                       {"dictionaries", "dictionary", 0},
                       {"boxes", "box", 0},
                       {"churches", "church", 0},
                       {"cats", "cat", 0},
                       {"glasses", "glass", 0},
                       {"ice creams", "ice cream", 0},
                       // -ing and -ed, doubled and dropped letters
                       {"running", "run", 0},
                       {"stopped", "stop", 0},
                       {"travelled", "travel", 0},
                       {"making", "make", 0},
                       {"hoped", "hope", 0},
                       {"singing", "sing", 0},
                       {"studied", "study", 0},
                       // irregular verbs and nouns
                       {"ran", "run", 0},
                       {"went", "go", 0},
                       {"children", "child", 0},
                       {"mice", "mouse", 0},
                       {"geese", "goose", 0},
                       {"leaves", "leaf", 1},
                       {"leaves", "leave", 1},
                       // comparatives
                       {"bigger", "big", 0},
                       {"happiest", "happy", 0},
                       {"better", "good", 0},
                       // possessives
                       {"children's", "child", 1},
                       {"boys'", "boy", 1},
                       // words WordNet lacks, from hunspell-en-us
                       {"emails", "email", 0},
                       {"blogs", "blog", 0},
                   });
}

TEST_F(InstalledData, WordsInDictionaryFormGiveNothingWrong) {
  for (const char* term : {"run", "cat", "glass", "news", "his", "this", "us", "bus", "its"})
    EXPECT_EQ(Of("en", term), std::vector<std::string>()) << term;
  // Readings that only a contraction reaches are dropped for a word.
  EXPECT_EQ(Of("ko", "사전"), std::vector<std::string>());
  EXPECT_EQ(Of("ko", "학교"), std::vector<std::string>());
  // was and has are irregular forms, not the plurals of abbreviations.
  EXPECT_EQ(Of("en", "was"), std::vector<std::string>{"be"});
  EXPECT_EQ(Of("en", "has"), std::vector<std::string>{"have"});
}

// What a dictionary that holds `held` shows of the analyses: of each
// reading, the first analysis whose words it holds ("a+b" for several
// words), readings apart by " ; ".
std::string Shown(const std::vector<Analysis>& analyses, const std::set<std::string>& held) {
  std::string out;
  std::optional<std::size_t> done;
  for (const Analysis& a : analyses) {
    if (a.reading == done || !std::ranges::all_of(a.words, [&](const auto& w) { return held.contains(w); }))
      continue;
    done = a.reading;
    if (!out.empty()) out += " ; ";
    for (std::size_t w = 0; w < a.words.size(); ++w) out += (w ? "+" : "") + a.words[w];
  }
  return out;
}

struct Reads {
  const char* term;
  std::set<std::string> held;
  const char* shown;
};

TEST_F(InstalledData, KoreanReadingsByClass) {
  const Reads cases[] = {
      // nouns hunspell-ko lacks, and stacked particles
      {"리눅스에서", {"리눅스"}, "리눅스"},
      {"시스템에서와", {"시스템", "시스템에"}, "시스템"},
      {"사이트에서든", {"사이트"}, "사이트"},
      {"스톨만이", {"스톨만", "스톨"}, "스톨만 ; 스톨"},  // the longer noun first
      {"허가서", {"허가"}, "허가"},                       // 서 is no particle after a vowel
      // the copula
      {"이슈입니다", {"이슈"}, "이슈"},
      {"겁니다", {"거", "걸다"}, "거 ; 걸다"},
      {"정품인지", {"정품", "정품이"}, "정품 ; 정품이"},
      // a noun made a verb: the verb where the dictionary has it, else the noun
      {"업그레이드하려면", {"업그레이드하다", "업그레이드"}, "업그레이드하다"},
      {"업그레이드하려면", {"업그레이드"}, "업그레이드"},
      {"재배포될", {"재배포", "재", "배포"}, "재배포"},
      {"설치하여", {"설치"}, "설치"},
      // attached auxiliaries: the joined verb, else its words
      {"들어있는", {"들어있다", "들다", "있다"}, "들어있다"},
      {"들어있는", {"들다", "듣다", "있다"}, "들다+있다"},
      {"읽어보세요", {"읽다", "보다"}, "읽다+보다"},
      {"남겨두는", {"남기다", "두다"}, "남기다+두다"},
      {"알려져있습니다", {"알려지다", "있다"}, "알려지다+있다"},
      // -어지다, -해지다: the joined verb, else the verb it is made of
      {"만들어진", {"만들다", "지다"}, "만들다"},
      {"쉬워졌습니다", {"쉬워지다", "쉽다"}, "쉬워지다"},
      {"복잡해질", {"복잡"}, "복잡"},
      // -어하다: the joined verb, else the adjective
      {"싶어합니다", {"싶다"}, "싶다"},
      {"가하는", {"가다"}, ""},
      // derivational suffixes: the derived noun, else its base (or its parts)
      {"키보드용", {"키보드", "용"}, "키보드"},
      {"패키지용으로", {"패키지용", "패키지"}, "패키지용"},
      {"일반적으로", {"일반"}, "일반"},
      {"개발자들이", {"개발자"}, "개발자"},
      {"기본값으로", {"기본", "값"}, "기본+값"},
      // two nouns written together; a noun and its particle before a verb
      {"설치프로그램", {"설치", "프로그램", "그램"}, "설치+프로그램"},
      {"예를들어", {"예", "들다"}, "예+들다"},
      // one-syllable pronouns and nouns
      {"이는", {"이", "일다", "이다"}, "이 ; 이다 ; 일다"},
      {"물을", {"물", "묻다"}, "물 ; 묻다"},
      {"해야", {"해", "하다"}, "하다 ; 해"},
      // the ending drops ㄹ: the plain stem first
      {"쓰는", {"쓰다", "쓸다"}, "쓰다 ; 쓸다"},
      // nothing a one-syllable word explains alone: hunspell-ko's compounds
      // (구 + 글의), a contracted particle after a noun that is no pronoun
      // (사잔: a typo of 사전 far more often than 사자 + ㄴ)
      {"구글의", {"구", "글"}, ""},
      {"기여자가", {"기", "여자"}, ""},
      {"사잔", {"사자", "사"}, ""},
      {"이안", {"이", "안"}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(forms_->Analyses("ko", c.term, Wait::kLoad), c.held), c.shown) << c.term;
}

TEST_F(InstalledData, EnglishContractionsAndDerivations) {
  const Reads cases[] = {
      {"don't", {"do", "not"}, "do+not"},
      {"isn't", {"be", "not"}, "be+not"},
      {"won't", {"will", "not"}, "will+not"},
      {"you're", {"you", "be"}, "you+be"},
      {"it's", {"it", "be"}, "it+be ; it"},  // the contraction before the possessive
      {"let's", {"let", "us"}, "let+us ; let"},
      {"doesn\u2019t", {"do", "not"}, "do+not"},
      {"programmable", {"program"}, "program"},
      {"installer", {"install"}, "install"},
      {"maintainers", {"maintainer", "maintain"}, "maintainer ; maintain"},  // the inflection first
      {"easily", {"easy"}, "easy"},
      {"automatically", {"automatic"}, "automatic"},
      {"probably", {"probable"}, "probable"},
      {"readiness", {"ready"}, "ready"},
      {"unconfigured", {"configure"}, "configure"},
      {"uninstallable", {"install"}, "install"},
      {"rebasing", {"base"}, "base"},
      {"installed", {"install", "instal"}, "install ; instal"},  // before WordNet's British spelling
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(forms_->Analyses("en", c.term, Wait::kLoad), c.held), c.shown) << c.term;
}

TEST_F(InstalledData, TermsOutOfBoundsOrLanguagesUnknownGiveNothing) {
  EXPECT_EQ(Of("en", std::string(257, 'a') + "s"), std::vector<std::string>());
  std::string hangul;
  for (int i = 0; i < 86; ++i) hangul += "사";  // 258 bytes
  EXPECT_EQ(Of("ko", hangul), std::vector<std::string>());
  for (const std::string_view term :
       {std::string_view(""), std::string_view("\xff\xfe"), std::string_view("사\x80")}) {
    EXPECT_EQ(Of("ko", term), std::vector<std::string>());
    EXPECT_EQ(Of("en", term), std::vector<std::string>());
  }
  EXPECT_EQ(Of("de", "häuser"), std::vector<std::string>());
  EXPECT_EQ(Of("", "cats"), std::vector<std::string>());
}

TEST(FormsData, MissingDataGiveNoForms) {
  const TempDir empty;
  Forms forms({.hunspell_dir = empty.path(), .wordnet_dir = empty.path() + "/absent"});
  forms.LoadInBackground();
  for (const Wait wait : {Wait::kLoad, Wait::kIfReady}) {
    EXPECT_EQ(forms.Of("ko", "사전을", wait), std::vector<std::string>());
    EXPECT_EQ(forms.Of("en", "geese", wait), std::vector<std::string>());
  }
}

TEST(FormsData, EachFileCountsOnItsOwn) {
  // An exception list without the index files or hunspell: the irregular
  // forms are there, the rules (which need the index) give nothing.
  const TempDir dir;
  dir.Write("wordnet/noun.exc", "geese goose\nmice mouse\n");
  Forms forms({.hunspell_dir = dir.path(), .wordnet_dir = dir.path() + "/wordnet"});
  EXPECT_EQ(forms.Of("en", "geese", Wait::kLoad), std::vector<std::string>{"goose"});
  EXPECT_EQ(forms.Of("en", "cats", Wait::kLoad), std::vector<std::string>());
  EXPECT_EQ(forms.Of("ko", "사전을", Wait::kLoad), std::vector<std::string>());
}

TEST(FormsData, AnEightBitDictionaryIsConverted) {
  // SET ISO8859-1: the term goes to hunspell in Latin-1 and its stem comes
  // back in UTF-8.
  const TempDir dir;
  dir.Write("en_US.aff", "SET ISO8859-1\nSFX S Y 1\nSFX S 0 s .\n");
  dir.Write("en_US.dic", "1\ncaf\xe9/S\n");
  Forms forms({.hunspell_dir = dir.path(), .wordnet_dir = dir.path()});
  EXPECT_EQ(forms.Of("en", "caf\u00e9s", Wait::kLoad), std::vector<std::string>{"caf\u00e9"});
  // A character Latin-1 lacks has no stems there.
  EXPECT_EQ(forms.Of("en", "\uc0ac\uc804s", Wait::kLoad), std::vector<std::string>());
}

TEST(FormsData, IfReadyGivesNothingUntilLoaded) {
  const TempDir dir;
  dir.Write("noun.exc", "geese goose\n");
  Forms forms({.hunspell_dir = dir.path(), .wordnet_dir = dir.path()});
  // Not loaded yet: nothing, without waiting (this starts the load).
  EXPECT_EQ(forms.Of("en", "geese", Wait::kIfReady), std::vector<std::string>());
  EXPECT_EQ(forms.Of("en", "geese", Wait::kLoad), std::vector<std::string>{"goose"});
  EXPECT_EQ(forms.Of("en", "geese", Wait::kIfReady), std::vector<std::string>{"goose"});
}

TEST(SourceLanguage, IsTheGroupsFirstPart) {
  EXPECT_EQ(SourceLanguage("ko-en"), "ko");
  EXPECT_EQ(SourceLanguage("EN-ko"), "en");
  EXPECT_EQ(SourceLanguage("ko"), "ko");
  EXPECT_EQ(SourceLanguage("-en"), "");
  EXPECT_EQ(SourceLanguage(""), "");
}

}  // namespace
}  // namespace quillix::forms
