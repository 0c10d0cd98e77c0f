#include "forms/korean_grammar.h"

#include <gtest/gtest.h>

#include <string>

namespace quillix::forms::korean {
namespace {

// What follows a noun, against the sound of the noun's last syllable.
TEST(KoreanGrammar, NounTailsFitTheSoundBefore) {
  const struct {
    std::string noun, rest;
    bool tail;
  } cases[] = {
      // one particle, in the form the noun's last sound takes
      {"사전", "을", true},
      {"사전", "를", false},
      {"학교", "를", true},
      {"학교", "을", false},
      {"학교", "로", true},
      {"길", "로", true},  // ㄹ takes 로
      {"집", "로", false},
      {"집", "으로", true},
      {"길", "으로", false},
      // stacked
      {"시스템", "에서와", true},
      {"사이트", "에서든", true},
      {"플랫폼", "으로도", true},
      {"사이트", "로부터", true},
      {"패키지", "에는", true},
      {"나", "만의", true},
      {"데비안", "에서은", false},  // 에서 ends in a vowel
      // the copula: whole after any noun, contracted after a vowel only
      {"학생", "입니다", true},
      {"정품", "인지", true},
      {"예정", "인가요", true},
      {"학생", "다", false},
      {"거", "다", true},
      {"시나리오", "이며", true},
      {"벌레", "며", true},
      // particles then the copula, the copula last
      {"것", "이며", true},
      {"사전", "이다를", false},
      {"학생", "뿐입니다", true},
      {"들어", "가지", false},  // no copula after a case marker
      // not a tail
      {"허가", "서", false},
      {"구", "글의", false},
      {"사전", "", false},
  };
  for (const auto& c : cases) {
    const char32_t before = c.noun.empty() ? 0 : LastCodePoint(c.noun);
    EXPECT_EQ(IsNounTail(c.rest, before), c.tail) << c.noun << " + " << c.rest;
  }
  // Letters and digits: their sound is not known, either form is taken.
  EXPECT_TRUE(IsNounTail("를", U'B'));
  EXPECT_TRUE(IsNounTail("을", U'B'));
  // Bounded: a thousand particles in a row are no tail (and cost nothing).
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "에서";
  EXPECT_FALSE(IsNounTail(many, 0));
}

TEST(KoreanGrammar, ContractionsIntoTheLastSyllable) {
  EXPECT_EQ(ContractedCopulaNoun("겁니다"), "거");
  EXPECT_EQ(ContractedCopulaNoun("뭔지"), "뭐");
  EXPECT_EQ(ContractedCopulaNoun("니다"), std::nullopt);
  EXPECT_EQ(ContractedCopulaNoun("사전"), std::nullopt);

  EXPECT_EQ(ContractedPronoun("그건"), "그거");
  EXPECT_EQ(ContractedPronoun("난"), "나");
  EXPECT_EQ(ContractedPronoun("널"), "너");
  EXPECT_EQ(ContractedPronoun("내가"), "나");
  EXPECT_EQ(ContractedPronoun("제가"), "저");
  // Only pronouns: 사잔 is no 사자 + ㄴ.
  EXPECT_EQ(ContractedPronoun("사잔"), std::nullopt);
  EXPECT_EQ(ContractedPronoun("간"), std::nullopt);
}

TEST(KoreanGrammar, DerivationalSuffixes) {
  const struct {
    std::string noun, base, suffix;
    bool is_noun;
  } cases[] = {
      {"키보드용", "키보드", "용", false}, {"단계별", "단계", "별", false}, {"일반적", "일반", "적", false},
      {"개발자들", "개발자", "들", false}, {"기본값", "기본", "값", true},  {"코드명", "코드", "명", true},
      {"그들", "그", "들", false},  // a pronoun's plural
  };
  for (const auto& c : cases) {
    const auto s = DerivationalSuffix(c.noun);
    ASSERT_TRUE(s.has_value()) << c.noun;
    EXPECT_EQ(s->base, c.base) << c.noun;
    EXPECT_EQ(s->suffix, c.suffix) << c.noun;
    EXPECT_EQ(s->noun, c.is_noun) << c.noun;
  }
  // A base of one syllable is no base (가상, 기자); nor is a syllable that
  // is no suffix.
  for (const char* noun : {"가상", "기자", "사전", "용", "program"})
    EXPECT_EQ(DerivationalSuffix(noun), std::nullopt) << noun;
}

TEST(KoreanGrammar, Syllables) {
  const auto s = SplitSyllable(U'겁');
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->tail, kTailBieup);
  EXPECT_EQ(JoinSyllable({s->lead, s->vowel, 0}), U'거');
  EXPECT_EQ(SplitSyllable(U'a'), std::nullopt);
  EXPECT_EQ(SplitSyllable(0x1100), std::nullopt);  // a conjoining jamo
  EXPECT_EQ(Letters("사전을"), 3u);
  EXPECT_EQ(LastCodePoint("사전을"), U'을');
  EXPECT_EQ(LastCodePoint(""), 0u);
}

}  // namespace
}  // namespace quillix::forms::korean
