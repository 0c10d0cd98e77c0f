// Korean typed any way: the other keyboard layout both ways, romanized
// words, initial consonants and half-typed syllables, on their own and
// through the one lookup path.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "base/utf8.h"
#include "db/dict_fixture.h"
#include "lookup/hangul.h"
#include "lookup/keyboard_layout.h"
#include "lookup/keyboard_slips.h"
#include "lookup/lookup.h"
#include "lookup/romanization.h"
#include "lookup/suggest.h"
#include "lookup/typed_prefix.h"

namespace quillix::lookup {
namespace {

using namespace quillix::db::testing;  // NOLINT

// A result means the whole term could be read as layout keys. In tkwjs the keys give ㅅㅏㅈㅓㄴ, and
// since a vowel follows ㅈ it must open the second syllable, not close the first: 사전. Digits and
// spaces pass through beside letters, but digits alone, a term with Hangul in it and a broken
// UTF-8 byte give nullopt. So do three hundred letters, though a is a layout key: length alone can
// refuse a term.
TEST(KeyboardLayout, LatinKeysReadAsHangul) {
  const struct {
    std::string term;
    std::optional<std::string> want;
  } cases[] = {
      {"tkwjs", "사전"},
      {"gkrry", "학교"},
      {"dlfrdjTek", "읽었다"},  // a compound tail split by the next vowel, a shifted key
      {"Rhc", "꽃"},            // a shifted lead
      {"dhk", "와"},            // a compound vowel
      {"dhksfy", "완료"},
      {"TKWJS", "싸쩐"},  // K, J and S have no shifted letter: small ones
      {"tkwjs 2", "사전 2"},
      {"rt", "ㄱㅅ"},  // lone consonants stay lone letters
      {"123", std::nullopt},
      {"사전", std::nullopt},
      {"tk전", std::nullopt},
      {std::string(300, 'a'), std::nullopt},
      {"tk\xff", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LatinLayoutToHangul(c.term), c.want) << c.term;
}

// Syllables come apart into their letters and each letter into its key: ㅗ디ㅣㅐ is ㅗ, ㄷ, ㅣ, ㅣ, ㅐ,
// hence hello. The way back does not keep shift: 읽었다 gives a small t for ㅆ, where the test above
// typed T. One Latin letter among the Hangul is enough for nullopt.
TEST(KeyboardLayout, HangulKeysReadAsLatin) {
  const struct {
    std::string term;
    std::optional<std::string> want;
  } cases[] = {
      {"ㅇㅑㅊ샤ㅐㅜㅁ교", "dictionary"},
      {"사전", "tkwjs"},
      {"읽었다", "dlfrdjtek"},
      {"ㅗ디ㅣㅐ", "hello"},
      {"채 ㅡㄷ", "co me"},
      {"ㄳ", "rt"},  // a compound letter as its two keys
      {"hello", std::nullopt},
      {"ㅗ디ㅣo", std::nullopt},
      {"123", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(HangulLayoutToLatin(c.term), c.want) << c.term;
}

TEST(KeyboardSlips, ShiftAndVowelSlipsLastSyllablesFirst) {
  // Each candidate changes one letter of one syllable, and the last syllable's come first: 다 to 따,
  // then 엇 to 었, then 먹 to 먺. The exact lookup below depends on 먹었다 being among them. Order is
  // part of the contract, so the vectors are compared whole.
  EXPECT_EQ(KeyboardSlips("먹엇다"), (std::vector<std::string>{"먹엇따", "먹었다", "먺엇다"}));
  EXPECT_EQ(KeyboardSlips("개"), (std::vector<std::string>{"걔", "게", "깨"}));
  EXPECT_TRUE(KeyboardSlips("abc").empty());
  EXPECT_TRUE(KeyboardSlips(std::string(kMaxSlipTermBytes + 3, 'a')).empty());
  std::string many;
  // Twenty syllables, each with a ㄱ that shift turns into ㄲ, offer at least twenty slips, so the
  // size shows the cap at work.
  for (int i = 0; i < 20; ++i) many += "가";
  EXPECT_EQ(KeyboardSlips(many).size(), kMaxSlips);
}

TEST(Romanization, SpellingsReadAsTheirWord) {
  // The word among the first readings, and how far down.
  const struct {
    std::string term, word;
    // A rank counted from one: 1 asks for the very first reading, 4 for a place among the first
    // four. 0 marks a spelling that must give no readings.
    std::size_t within;
  } cases[] = {
      {"sajeon", "사전", 1}, {"Sajeon", "사전", 1},   {"hangeul", "한글", 1}, {"hakgyo", "학교", 1},
      {"saram", "사람", 1},  {"seoul", "서울", 2},    {"hangul", "한글", 4},  // eu written u
      {"hakkyo", "학교", 4}, {"hak-gyo", "학교", 1},  {"kimchi", "김치", 3},  // McCune-Reischauer k
      {"chingu", "친구", 2}, {"saeng-il", "생일", 1}, {"seng'il", "생일", 3}, {"sajun", "사전", 4},
      {"oppa", "오빠", 1},   {"sŏul", "", 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> got = HangulReadings(c.term, 8);
    if (c.within == 0) {
      EXPECT_TRUE(got.empty()) << c.term;
      continue;
    }
    const auto at = std::find(got.begin(), got.end(), c.word);
    // The check for presence has to come before the one on rank. For a missing word the offset
    // below would be got.size(), and with two readings returned and a within of 4 that would pass.
    ASSERT_NE(at, got.end()) << c.term << " -> " << ::testing::PrintToString(got);
    EXPECT_LT(static_cast<std::size_t>(at - got.begin()), c.within)
        << c.term << " -> " << ::testing::PrintToString(got);
  }
}

TEST(Romanization, LongTermsGetNoReadings) {
  EXPECT_TRUE(HangulReadings(std::string(kMaxRomanizedBytes + 1, 'a'), 8).empty());
  // Up to the bound the work is linear: a term of vowels has many readings
  // at every place, and still answers.
  EXPECT_FALSE(HangulReadings(std::string(kMaxRomanizedBytes, 'a'), 8).empty());
}

// Sorted keys as an ordered cursor, or an unordered one.
class VectorCursor final : public db::HeadwordCursor {
 public:
  // Seek searches by halves, so an ordered cursor needs its keys sorted by bytes. The flag just
  // reports what the caller says; nothing here sorts or checks.
  VectorCursor(std::vector<std::string> keys, bool ordered) : keys_(std::move(keys)), ordered_(ordered) {}
  bool ordered() const override { return ordered_; }
  Result<bool> Seek(std::string_view from) override {
    // Counted even when nothing is found, so that a test can bound the cost of a walk as well as
    // its result.
    ++seeks_;
    at_ = static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), from) - keys_.begin());
    return at_ < keys_.size();
  }
  Result<bool> Next() override {
    // The first call lands on key 0 rather than stepping past it; later calls move on by one.
    at_ = started_ ? at_ + 1 : 0;
    started_ = true;
    return at_ < keys_.size();
  }
  // Valid only after Seek or Next has returned true: at the end at_ equals keys_.size(), and with
  // no keys there is nothing to index. The view points into keys_, which the cursor owns.
  std::string_view headword() const override { return keys_[at_]; }
  std::size_t seeks() const override { return seeks_; }

 private:
  std::vector<std::string> keys_;
  bool ordered_;
  std::size_t at_ = 0, seeks_ = 0;
  bool started_ = false;
};

std::vector<std::string> Walk(const std::vector<std::string>& keys, const CodePattern& p, std::size_t want,
                              bool ordered) {
  VectorCursor cursor(keys, ordered);
  auto got = ShortestMatches(Context::Background(), cursor, p, want, std::size_t{1} << 20);
  // A failed walk is recorded here and then gives an empty list, so the caller's comparison can go
  // on without reading a missing value.
  EXPECT_TRUE(got);
  return got ? *got : std::vector<std::string>{};
}

TEST(TypedPrefix, WalkAgreesWithEveryKeyReadOverRandomDictionaries) {
  // The fixed seed makes a failing round come again on the same build; the messages below print
  // the term and the round to find it by.
  std::mt19937 rng(7);
  // Few leads, vowels and tails, so that patterns match often.
  const int leads[] = {0, 9, 12, 18}, vowels[] = {0, 4, 8}, tails[] = {0, 1, 4, 8, 9};
  const auto pick = [&](const auto& from) { return from[rng() % std::size(from)]; };
  const auto syllable = [&] {
    std::string s;
    utf8::Append(s, hangul::Join(pick(leads), pick(vowels), pick(tails)));
    return s;
  };
  for (int round = 0; round < 200; ++round) {
    // The set drops repeated keys and hands them over in byte order, which the ordered cursor
    // needs for its binary search.
    std::set<std::string> unique;
    const int n = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
      std::string key;
      for (int len = 1 + static_cast<int>(rng() % 4); len > 0; --len)
        key += rng() % 8 == 0 ? "a" : syllable();
      unique.insert(key);
    }
    const std::vector<std::string> keys(unique.begin(), unique.end());
    // A term of lone consonants and syllables, as typed.
    std::string term;
    for (int len = 1 + static_cast<int>(rng() % 3); len > 0; --len) {
      if (rng() % 2 == 0) {
        utf8::Append(term, hangul::LeadLetter(pick(leads)));
      } else {
        term += syllable();
      }
    }
    // From 1 to 12, often fewer than the keys that match, so the cut at want is tried as well as
    // the full answer.
    const std::size_t want = 1 + rng() % 12;
    for (const CodePattern& p : TypedPatterns(term)) {
      // The expected answer found the slow way: test every key, then sort by length in code points
      // and, for equal lengths, by bytes. Matches 사전편찬, 사전 and 사자 thus come as 사자, 사전, 사전편찬, and a
      // want of 2 keeps the first two.
      std::vector<std::pair<std::size_t, std::string>> all;
      for (const std::string& k : keys)
        if (MatchesPattern(p, k)) all.push_back({utf8::CountCodePoints(k), k});
      std::sort(all.begin(), all.end());
      std::vector<std::string> expected;
      for (std::size_t i = 0; i < all.size() && i < want; ++i) expected.push_back(all[i].second);
      EXPECT_EQ(Walk(keys, p, want, true), expected) << term << " round " << round;
      // The same list is expected from a cursor that cannot seek usefully: being ordered may
      // change the cost of a walk, not its result.
      EXPECT_EQ(Walk(keys, p, want, false), expected) << term << " round " << round;
    }
  }
}

TEST(TypedPrefix, WalkSeeksInsteadOfReading) {
  // 20,000 keys, ten of them with a lead ㅈ second syllable.
  std::vector<std::string> keys;
  // The second syllable is 가 or 나, so no key made here has ㅈ there, and the ten words added below
  // are the whole answer.
  for (char32_t a = 0xAC00; keys.size() < 20000; a += 3)
    for (const char32_t b : {U'가', U'나'}) {
      std::string k;
      utf8::Append(k, a);
      utf8::Append(k, b);
      keys.push_back(k);
    }
  for (const char* k : {"사자", "사전", "사진", "수정", "서재", "소주", "시장", "세제", "새집", "수집"})
    keys.push_back(k);
  // The ten words were appended at the end and out of order; without this sort the cursor's binary
  // search would miss keys.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  VectorCursor cursor(keys, true);
  auto got =
      ShortestMatches(Context::Background(), cursor, TypedPatterns("ㅅㅈ").front(), 20, std::size_t{1} << 20);
  ASSERT_TRUE(got);
  // Twenty were asked for and ten exist, so the walk cannot stop early with enough matches and has
  // to cover the whole range of ㅅ.
  EXPECT_EQ(got->size(), 10u);
  // ㅅ leads 588 syllables and the loop takes every third, so about 200 first syllables are met: a
  // few hundred seeks, against some 20,000 for one per key.
  EXPECT_LT(cursor.seeks(), 2000u);  // one or two per first syllable in ㅅ, not one per key
}

// Each test gets a fresh fixture, with its own small dictionary. Run gives the full outcome for
// tests that look at how a term was read, Headwords just the words found in ko-en. The rows are
// chosen together with the tables below: a new headword in ko-en can change what a prefix or a
// reading finds.
class TypedLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Row> rows;
    for (const char* h : {"사전", "사진", "수정", "사자", "삭제", "사",       "사전편찬", "학",   "한",
                          "할",   "하다", "하늘", "학교", "학생", "화",       "회",       "하고", "일기",
                          "읽다", "읽기", "이",   "일",   "이름", "읽어보다", "전",       "존",   "먹다"})
      rows.push_back({.headword = h, .definition = std::string("def of ") + h});
    // The one row in en-ko, a group whose source language is English, gives terms typed in the
    // Korean layout something to find.
    rows.push_back({.headword = "dictionary",
                    .definition = "사전",
                    .group = "en-ko",
                    .source_language = "en",
                    .target_language = "ko"});
    MakeDictionary(dir_.file("d/1.db"), rows);
    store_ = MustOpen(dir_.file("d"));
    // A fatal failure in SetUp keeps the test body from running, so Run may dereference store_
    // unchecked.
    ASSERT_NE(store_, nullptr);
  }
  Result<Outcome> Run(Kind kind, std::string group, std::string term, std::int64_t limit = 30,
                      bool typing = true) {
    // The forms go along with exact lookups alone; typing is the switch that the tests turn off to
    // compare with a plain lookup.
    return Find(Context::Background(), *store_,
                {.kind = kind,
                 .group = std::move(group),
                 .term = std::move(term),
                 .limit = limit,
                 .forms = kind == Kind::kExact ? &forms_ : nullptr,
                 .typing = typing});
  }
  std::vector<std::string> Headwords(Kind kind, std::string term, std::int64_t limit = 30,
                                     bool typing = true) {
    auto got = Run(kind, "ko-en", term, limit, typing);
    // A failed lookup returns an empty list, which a test expecting no hits would accept; this
    // line makes it fail all the same.
    EXPECT_TRUE(got) << term;
    std::vector<std::string> out;
    if (got)
      for (const Hit& h : got->hits) out.push_back(h.entry.headword);
    return out;
  }
  // Declared before store_ and so destroyed after it: the store goes first, then the directory it
  // was opened from.
  TempDir dir_;
  std::unique_ptr<db::Store> store_;
  forms::Forms forms_;
};

TEST_F(TypedLookup, ExactMissesReadAsTyped) {
  const struct {
    std::string group, term;
    // want is the headwords found, shown the words the outcome lists in forms as those it arrived
    // at. A direct hit such as 사전 leaves shown and how empty, since nothing had to be reread.
    std::vector<std::string> want, shown;
    std::string how;
  } cases[] = {
      {"ko-en", "tkwjs", {"사전"}, {"사전"}, "typed in the Latin layout"},
      {"ko-en", " gkrry ", {"학교"}, {"학교"}, "typed in the Latin layout"},
      {"en-ko", "ㅇㅑㅊ샤ㅐㅜㅁ교", {"dictionary"}, {"dictionary"}, "typed in the Korean layout"},
      {"ko-en", "sajeon", {"사전"}, {"사전"}, "read as romanized Korean"},
      // The other layout through the whole lookup: 먹었다, then its form.
      {"ko-en", "ajrdjTek", {"먹다"}, {"먹다"}, "typed in the Latin layout"},
      {"ko-en", "hakgyo", {"학교"}, {"학교"}, "read as romanized Korean"},
      // Two readings with entries, the better one first.
      {"ko-en", "jon", {"존", "전"}, {"존", "전"}, "read as romanized Korean"},
      // Only the group's source language is read: no Latin layout for en-ko.
      {"en-ko", "tkwjs", {}, {}, ""},
      {"ko-en", "사전", {"사전"}, {}, ""},
      // A slip of the keyboard in the ending hides the dictionary form.
      {"ko-en", "먹엇다", {"먹다"}, {"먹다"}, "read as 먹었다"},
      {"ko-en", "읽엇다", {"읽다"}, {"읽다"}, "read as 읽었다"},
  };
  for (const auto& c : cases) {
    auto got = Run(Kind::kExact, c.group, c.term);
    ASSERT_TRUE(got) << c.term;
    std::vector<std::string> headwords;
    for (const Hit& h : got->hits) headwords.push_back(h.entry.headword);
    EXPECT_EQ(headwords, c.want) << c.term;
    EXPECT_EQ(got->forms, c.shown) << c.term;
    // The text names the reading that led to an entry, not the first one tried: for 먹엇다 the slips
    // begin with 먹엇따, yet 먹었다 is reported, as its form 먹다 is in the dictionary.
    EXPECT_EQ(got->typed, c.how) << c.term;
  }
  // Off with the forms, and within the limit.
  EXPECT_TRUE(Headwords(Kind::kExact, "tkwjs", 30, false).empty());
  EXPECT_TRUE(Headwords(Kind::kExact, "tkwjs", 0).empty());
  // jon has two hits, 존 and 전; a limit of one must keep the better reading.
  EXPECT_EQ(Headwords(Kind::kExact, "jon", 1), std::vector<std::string>{"존"});
}

TEST_F(TypedLookup, SuggestionsBeginWithWhatTheTermWasTypedFor) {
  const struct {
    std::string group, term;
    std::string first;
    std::int64_t distance;
    bool form;
  } cases[] = {
      {"ko-en", "tkwjs", "사전", 0, false},
      {"en-ko", "ㅇㅑㅊ샤ㅐㅜㅁ교", "dictionary", 0, false},
      {"ko-en", "jon", "존", 0, false},
      {"ko-en", "먹엇다", "먹다", 3, true},
      // Initial consonants: the headwords they begin.
      {"ko-en", "ㅅㅈㅍ", "사전편찬", 0, false},
  };
  for (const auto& c : cases) {
    auto got = Suggest(Context::Background(), *store_,
                       {.group = c.group, .term = c.term, .limit = 5, .forms = &forms_});
    ASSERT_TRUE(got) << c.term;
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(got->empty()) << c.term;
    EXPECT_EQ(got->front().headword, c.first) << c.term;
    EXPECT_EQ(got->front().distance, c.distance) << c.term;
    EXPECT_EQ(got->front().form, c.form) << c.term;
  }
  // Off with the forms: near misses alone.
  auto off = Suggest(Context::Background(), *store_, {.group = "ko-en", .term = "tkwjs", .limit = 5});
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->empty());
}

// The last syllable is taken as unfinished, so its tail may still move on to open the next one: 학
// finds 하고, and 읽 finds 일기 by giving up the ㄱ of ㄺ. A letter typed after it settles the syllable:
// 학ㄱ no longer finds 학생, and 읽ㅇ no longer finds 읽다.
TEST_F(TypedLookup, PrefixAtEveryStepOfTyping) {
  // Each step as an input method shows it, the headwords it must find and
  // those it must not.
  const struct {
    std::string term;
    std::vector<std::string> has, lacks;
  } cases[] = {
      // 사전
      {"ㅅ", {"사전", "사진", "수정", "사"}, {"학교"}},
      {"사", {"사전", "사자", "삭제", "사"}, {"수정"}},
      {"샂", {"사전", "사자", "사진"}, {"삭제", "수정"}},
      {"사저", {"사전"}, {"사자", "사진"}},
      {"사전", {"사전", "사전편찬"}, {"사진"}},
      // 학교
      {"ㅎ", {"학교", "하다", "화"}, {"사전"}},
      {"하", {"하다", "학", "한", "할", "학교"}, {"화"}},
      {"학", {"학", "학교", "학생", "하고"}, {"한", "하다"}},
      {"학ㄱ", {"학교"}, {"학생"}},
      {"학교", {"학교"}, {"학생"}},
      // 읽었다, as far as the dictionary goes
      {"ㅇ", {"이", "일기", "읽다"}, {"사전"}},
      {"이", {"이", "이름", "일기", "읽다"}, {"하다"}},
      {"일", {"일", "일기", "읽다", "읽기", "이름"}, {"이"}},
      {"읽", {"읽다", "읽기", "일기"}, {"이름"}},
      {"읽ㅇ", {"읽어보다"}, {"읽다"}},
      {"읽어", {"읽어보다"}, {"읽다"}},
      // Initial consonants, alone and mixed.
      {"ㅅㅈ", {"사전", "사진", "수정", "사자", "사전편찬", "삭제"}, {"사", "학교"}},
      {"ㅅㅈㅍ", {"사전편찬"}, {"사전"}},
      {"사ㅈ", {"사전", "사진", "사자"}, {"수정"}},
      {"ㅎㄱ", {"학교", "하고"}, {"학생"}},
      // 호 would become 화 or 회 with its next vowel.
      {"호", {"화", "회"}, {"하다"}},
  };
  for (const auto& c : cases) {
    // The default limit of 30 is above the 27 headwords in ko-en, so a missing word is a failed
    // match and not one cut off. More rows than that would need a higher limit here.
    const std::vector<std::string> got = Headwords(Kind::kPrefix, c.term);
    for (const std::string& h : c.has)
      EXPECT_NE(std::find(got.begin(), got.end(), h), got.end())
          << c.term << " lacks " << h << ": " << ::testing::PrintToString(got);
    for (const std::string& h : c.lacks)
      EXPECT_EQ(std::find(got.begin(), got.end(), h), got.end()) << c.term << " has " << h;
    // 사전 matches 사 both literally and as a typed pattern; it must still be listed once.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size())
        << c.term << " repeats a headword";
  }
}

TEST_F(TypedLookup, LiteralMatchesFirstInTheirOrderThenTheTypedOnesShortestFirst) {
  const std::vector<std::string> literal = Headwords(Kind::kPrefix, "하", 30, false);
  EXPECT_EQ(std::set<std::string>(literal.begin(), literal.end()),
            (std::set<std::string>{"하고", "하늘", "하다"}));
  const std::vector<std::string> got = Headwords(Kind::kPrefix, "하");
  // Guards the begin() + 3 below. Beyond the three literal matches, 하 also stands for 학, 한, 할, 학교
  // and 학생.
  ASSERT_GE(got.size(), literal.size() + 3);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), literal);
  // Starts at 4 because got[3] is the first typed match, and it may be shorter than the literal
  // one before it: 학 follows a word of two syllables. Sizes in bytes serve as lengths here, as
  // each syllable takes three.
  for (std::size_t i = 4; i < got.size(); ++i) EXPECT_LE(got[i - 1].size(), got[i].size()) << got[i];
  // Within the limit, literal matches first.
  std::vector<std::string> four = literal;
  // 학, 한 and 할 are equally short, and 학 is first in byte order, so it takes the one place left.
  four.push_back("학");
  EXPECT_EQ(Headwords(Kind::kPrefix, "하", 4), four);
  EXPECT_TRUE(Headwords(Kind::kPrefix, "ㅅㅈ", 30, false).empty());
  EXPECT_TRUE(Headwords(Kind::kPrefix, "ㅅㅈ", 0).empty());
}

TEST_F(TypedLookup, LongTermsAnswerWithoutReadings) {
  // Both terms are made of letters that have readings when short, a as a key or a vowel and ㅅ as
  // an initial consonant. The second is 1365 letters of three bytes, 4095 in all.
  for (const std::string& term : {std::string(4096, 'a'), [] {
                                    std::string s;
                                    for (int i = 0; i < 1365; ++i) s += "ㅅ";
                                    return s;
                                  }()}) {
    EXPECT_TRUE(Headwords(Kind::kExact, term).empty());
    EXPECT_TRUE(Headwords(Kind::kPrefix, term).empty());
  }
}

}  // namespace
}  // namespace quillix::lookup
