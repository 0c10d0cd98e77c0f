// Words as they stand in text, end to end: an exact miss answered through
// the term's dictionary forms, the notes on standard error, `suggest` in
// every mode, and the switch that turns it all off.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e.h"

namespace quillix::e2e {
namespace {

using testing::MakeDictionary;
using testing::TempDir;

// Rows go to ko-en unless they say otherwise, so this helper sets the group, source and language
// pair together for the reverse direction. A lookup must pass --group en-ko to reach these rows:
// "dictionery" gets no suggestion without it, and "dictionary" at distance 1 with it.
testing::Row English(std::string headword, std::string definition) {
  return {.headword = std::move(headword),
          .definition = std::move(definition),
          .source = "stardict_en_ko",
          .group = "en-ko",
          .source_language = "en",
          .target_language = "ko"};
}

// Handed to RunCases by every test here, so a changed row or a new group can alter expectations in
// all three tables.
void Prepare(const TempDir& d) {
  // The rows are chosen for how they relate to the terms looked up. 사전 and 사진 each differ from 사잔
  // by one vowel and share the initials ㅅㅈ, so both turn up as near misses. 들다 and 있다 are the two
  // words inside 들어있는. 사전 has overlap 2, which the suggest JSON must report as overlap_count. Rows
  // that give no source or overlap are expected back as lingoes_ko_en with overlap 1.
  MakeDictionary(d.file("dicts/a.db"), {{.headword = "먹다", .definition = "to eat"},
                                        {.headword = "사전", .definition = "dictionary", .overlap = 2},
                                        {.headword = "사진", .definition = "photograph"},
                                        {.headword = "학교", .definition = "school"},
                                        {.headword = "들다", .definition = "to hold"},
                                        {.headword = "있다", .definition = "to be"},
                                        English("run", "달리다"),
                                        English("go", "가다"),
                                        English("dictionary", "사전")});
  // Takes effect only in cases that pass --config off.ini; the others run with the forms on unless
  // QUILLIX_FORMS turns them off.
  d.Write("off.ini", "[search]\nforms = off\n");
}

// Names the directory that holds a.db, not the file. The {cwd} part is plain text in this constant
// and is passed on as written.
const std::string kDb = "--db={cwd}/dicts";

// Builds the whole plain output for exactly one result. The result count and the overlap are both
// fixed at 1, so it does not fit 사전, whose overlap is 2, or an answer with several results.
std::string Plain(const std::string& group, const std::string& headword, const std::string& source,
                  const std::string& definition) {
  return "검색 결과: 1건\n\n그룹: " + group + "\n표제어: " + headword + "\n출처: " + source +
         "\n중복수: 1\n정의:\n" + definition + "\n";
}

const std::string kEat = Plain("ko-en", "먹다", "lingoes_ko_en", "to eat");
const std::string kRun = Plain("en-ko", "run", "stardict_en_ko", "달리다");
// The plain mode's empty answer. It goes to standard output, while any note about the miss is
// expected separately on standard error.
const std::string kNone = "결과가 없습니다.\n";
// The same record as kEat. It has no member saying that 먹다 was reached from 먹었다, and the JSON case
// expects no note on standard error either, so a reader of the JSON sees an ordinary hit.
const std::string kEatJson =
    "{\n  \"results\": [\n    {\n      \"group\": \"ko-en\",\n      \"headword\": \"먹다\",\n"
    "      \"source_dict\": \"lingoes_ko_en\",\n      \"overlap_count\": 1,\n      \"definition\": \"to "
    "eat\"\n"
    "    }\n  ]\n}\n";

// A miss still exits with status 0. The note quotes the term with outer spaces trimmed (" 학교에서 "
// becomes 학교에서) but with its punctuation kept (「학교에서」,). Plain names forms and near misses, md
// names forms only, and json and xml name neither.
TEST(FormsE2e, ExactMissesAnsweredThroughDictionaryForms) {
  // Fields are positional: name, arguments, standard output, standard error, status, environment.
  // A case that sets a variable must therefore spell out the status 0 before it. The layout cases
  // map key by key: g, k, r, r, y are the keys for ㅎ, ㅏ, ㄱ, ㄱ, ㅛ, which compose to 학교, and ㄱ, ㅕ, ㅜ
  // sit on r, u, n. For 들어있는, limit 1 leaves only 들다, and the note then names that one form
  // instead of joining two with a plus sign.
  RunCases(
      {
          {"a Korean verb with its ending",
           {kDb, "--output", "plain", "exact", "--term", "먹었다"},
           kEat,
           "no entry for 먹었다: showing its dictionary form 먹다\n"},
          {"a noun with its particle",
           {kDb, "--output=plain", "exact", "--term", " 학교에서 "},
           Plain("ko-en", "학교", "lingoes_ko_en", "school"),
           "no entry for 학교에서: showing its dictionary form 학교\n"},
          {"an eojeol of two words",
           {kDb, "--output", "plain", "--limit", "1", "exact", "--term", "들어있는"},
           Plain("ko-en", "들다", "lingoes_ko_en", "to hold"),
           "no entry for 들어있는: showing its dictionary form 들다\n"},
          {"an eojeol of two words, both shown",
           {kDb, "--output", "md", "exact", "--term", "들어있는"},
           "# Search Results (2)\n\n## Result 1\n- Group: `ko-en`\n- Headword: `들다`\n- Source: "
           "`lingoes_ko_en`\n- Overlap: `1`\n\nDefinition:\n\nto hold\n\n## Result 2\n- Group: `ko-en`\n- "
           "Headword: `있다`\n- Source: `lingoes_ko_en`\n- Overlap: `1`\n\nDefinition:\n\nto be\n\n",
           "no entry for 들어있는: showing 들다 + 있다\n"},
          {"copied with its punctuation",
           {kDb, "--output", "plain", "exact", "--term", "「학교에서」,"},
           Plain("ko-en", "학교", "lingoes_ko_en", "school"),
           "no entry for 「학교에서」,: showing its dictionary form 학교\n"},
          {"an irregular English verb",
           {kDb, "--group", "en-ko", "--output", "plain", "exact", "--term", "Ran"},
           kRun,
           "no entry for Ran: showing its dictionary form run\n"},
          {"json keeps its shape and says nothing",
           {kDb, "--output", "json", "exact", "--term", "먹었다"},
           kEatJson,
           ""},
          {"xml says nothing either",
           {kDb, "--output", "xml", "exact", "--term", "먹었다", "--limit", "0"},
           "<results></results>\n",
           ""},
          {"a hit is untouched", {kDb, "--output", "plain", "exact", "--term", "먹다"}, kEat, ""},
          {"typed in the Latin layout",
           {kDb, "--output", "plain", "exact", "--term", "gkrry"},
           Plain("ko-en", "학교", "lingoes_ko_en", "school"),
           "no entry for gkrry: showing 학교 (typed in the Latin layout)\n"},
          {"typed in the Korean layout",
           {kDb, "--group", "en-ko", "--output", "plain", "exact", "--term", "ㄱㅕㅜ"},
           kRun,
           "no entry for ㄱㅕㅜ: showing run (typed in the Korean layout)\n"},
          {"romanized",
           {kDb, "--output", "plain", "exact", "--term", "hakgyo"},
           Plain("ko-en", "학교", "lingoes_ko_en", "school"),
           "no entry for hakgyo: showing 학교 (read as romanized Korean)\n"},
          {"the layout off with the forms",
           {kDb, "--output", "plain", "exact", "--term", "gkrry"},
           kNone,
           "",
           0,
           {{"QUILLIX_FORMS", "off"}}},
          {"nothing at all: did you mean",
           {kDb, "--output", "plain", "exact", "--term", "사잔"},
           kNone,
           "no entry for 사잔: did you mean 사전, 사진?\n"},
          {"initial consonants name the headwords they begin, not lone letters",
           {kDb, "--output", "plain", "exact", "--term", "ㅅㅈ"},
           kNone,
           "no entry for ㅅㅈ: did you mean 사전, 사진?\n"},
          {"no forms and no near miss", {kDb, "--output", "plain", "exact", "--term", "xyzzy"}, kNone, ""},
          {"md names the form but not near misses",
           {kDb, "--output", "md", "exact", "--term", "사잔"},
           "# Search Results\n\n_No results._\n",
           ""},
          {"QUILLIX_FORMS=off",
           {kDb, "--output", "plain", "exact", "--term", "먹었다"},
           kNone,
           "",
           0,
           {{"QUILLIX_FORMS", "off"}}},
          {"forms = off in the file",
           {"--config", "off.ini", kDb, "--output", "plain", "exact", "--term", "사잔"},
           kNone,
           ""},
          {"the variable beats the file",
           {"--config", "off.ini", kDb, "--output", "plain", "exact", "--term", "먹었다"},
           kEat,
           "no entry for 먹었다: showing its dictionary form 먹다\n",
           0,
           {{"QUILLIX_FORMS", "on"}}},
          {"a bad switch",
           {kDb, "exact", "--term", "먹었다"},
           "",
           "error: invalid QUILLIX_FORMS value \"maybe\": want on or off\n",
           1,
           {{"QUILLIX_FORMS", "maybe"}}},
      },
      Prepare);
}

// Unlike the notes on forms, this one is expected in json and xml too. Standard output keeps the
// mode's usual empty answer and the status stays 0, so only standard error tells an unknown group
// from a real miss.
TEST(FormsE2e, AGroupNoDictionaryHoldsIsNamedInEveryMode) {
  // Lists the groups Prepare puts in a.db, with en-ko first although the ko-en rows are inserted
  // first. A row in a third group would change this text and the KO-EN case below.
  const std::string note = "no group \"nope\" in these dictionaries (groups: en-ko, ko-en)\n";
  // Group names match by exact case, so KO-EN counts as unknown beside ko-en. gloss still prints a
  // record for 사전, with empty forms and entries, because its words come from the text and not from
  // the dictionary. The two misses without --group expect silence, since the default group is
  // held. Turning the forms off silences this note as well.
  RunCases(
      {
          {"rich",
           {kDb, "--group", "nope", "exact", "--term", "먹었다"},
           "\x1b[1;33m⚠️  결과가 없습니다.\x1b[0m\n",
           note},
          {"plain prefix",
           {kDb, "--group", "nope", "--output", "plain", "prefix", "--term", "먹"},
           kNone,
           note},
          {"md meaning",
           {kDb, "--group", "nope", "--output", "md", "meaning", "--query", "eat"},
           "# Search Results\n\n_No results._\n",
           note},
          {"json",
           {kDb, "--group", "nope", "--output", "json", "exact", "--term", "x"},
           "{\n  \"results\": []\n}\n",
           note},
          {"xml",
           {kDb, "--group", "nope", "--output", "xml", "exact", "--term", "x"},
           "<results></results>\n",
           note},
          {"case counts",
           {kDb, "--group", "KO-EN", "--output", "plain", "exact", "--term", "먹다"},
           kNone,
           "no group \"KO-EN\" in these dictionaries (groups: en-ko, ko-en)\n"},
          {"suggest",
           {kDb, "--group", "nope", "--output", "plain", "suggest", "--term", "x"},
           "추천 표제어: 0건\n",
           note},
          {"gloss",
           {kDb, "--group", "nope", "--output", "json", "gloss", "--text", "사전"},
           "{\n  \"words\": [\n    {\n      \"surface\": \"사전\",\n      \"forms\": [],\n"
           "      \"entries\": []\n    }\n  ]\n}\n",
           note},
          {"a gloss of misses in a held group says nothing of groups",
           {kDb, "--output", "plain", "gloss", "--text", "qqq"},
           "qqq\n  qqq  —\n\n",
           ""},
          {"a real miss in a held group says nothing of groups",
           {kDb, "--output", "plain", "prefix", "--term", "zzz"},
           kNone,
           ""},
          {"not with the forms off",
           {kDb, "--group", "nope", "--output", "plain", "exact", "--term", "먹다"},
           kNone,
           "",
           0,
           {{"QUILLIX_FORMS", "off"}}},
      },
      Prepare);
}

// Suggestions are the command's answer here, so they go to standard output and standard error
// stays empty, apart from the missing term.
TEST(FormsE2e, SuggestInEveryMode) {
  // 먹었다 reaches 먹다 as a dictionary form, not as a near miss. Its distance of 3 fits a count by
  // letters: ㅇ, ㅓ and ㅆ have to go. With the forms off that is too far, and nothing is suggested.
  // 사잔 is one vowel away from both 사전 and 사진, hence distance 1 for each. NO_COLOR removes the
  // escape codes but leaves the emoji. A term of blanks counts as missing and gives status 1.
  RunCases(
      {
          {"plain",
           {kDb, "--output", "plain", "suggest", "--term", "사잔"},
           "추천 표제어: 2건\n\n사전 (거리 1)\n사진 (거리 1)\n",
           ""},
          {"rich without colour",
           {kDb, "suggest", "--term", "먹었다", "--limit", "1"},
           "💡 추천 표제어: 1건\n\n먹다 (기본형)\n",
           "",
           0,
           {{"NO_COLOR", "1"}}},
          {"md",
           {kDb, "--output", "md", "suggest", "--term", "dictionery", "--limit", "3"},
           "# Suggestions\n\n_No suggestions._\n",
           ""},
          {"md in its group",
           {kDb, "--group", "en-ko", "--output", "md", "suggest", "--term", "dictionery"},
           "# Suggestions (1)\n\n- `dictionary` (distance 1)\n",
           ""},
          {"json",
           {kDb, "suggest", "--term", "사잔", "--limit", "1", "--output", "json"},
           "{\n  \"results\": [\n    {\n      \"headword\": \"사전\",\n      \"distance\": 1,\n"
           "      \"overlap_count\": 2,\n      \"form\": false\n    }\n  ]\n}\n",
           ""},
          {"xml",
           {kDb, "--output", "xml", "suggest", "--term", "먹었다"},
           "<suggestions>\n  <suggestion>\n    <headword>먹다</headword>\n    <distance>3</distance>\n"
           "    <overlap_count>1</overlap_count>\n    <form>true</form>\n  </suggestion>\n</suggestions>\n",
           ""},
          {"forms off: near misses only",
           {kDb, "--output", "plain", "suggest", "--term", "먹었다"},
           "추천 표제어: 0건\n",
           "",
           0,
           {{"QUILLIX_FORMS", "off"}}},
          {"no term", {kDb, "suggest", "--term", "  "}, "", "error: suggest requires --term\n", 1},
      },
      Prepare);
}

}  // namespace
}  // namespace quillix::e2e
