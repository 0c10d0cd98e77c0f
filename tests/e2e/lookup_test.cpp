// The lookup commands end to end: options and their checks, every output
// mode, duplicates, and failures part-way through the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace quillix::e2e {
namespace {

using testing::MakeDb;
using testing::MakeDictionary;
using testing::TempDir;

// dicts/a.db and dicts/b.db share the headword 사전; 사전 in a.db stands for
// three sources, 가게 for two of which only one has a raw row. noraw/ is
// a.db without its raw_entries table.
void Prepare(const TempDir& d) {
  // The raw rows of 사전 go in as wiki, naver, lingoes, but the output lists them as lingoes, naver,
  // wiki, so the expected order does not come from insertion. The markup is there to be converted:
  // the b tags vanish from the text and br becomes a line break.
  MakeDictionary(d.file("dicts/a.db"),
                 {{.headword = "사전", .definition = "<b>dictionary</b>; lexicon", .overlap = 3},
                  {.headword = "가게", .definition = "shop, store", .overlap = 2, .source = "naver_ko_en"},
                  {.headword = "dict",
                   .definition = "사전",
                   .source = "stardict_en_ko",
                   .group = "en-ko",
                   .source_language = "en",
                   .target_language = "ko"}},
                 {{.normalized = "사전", .source = "wiki_ko_en", .definition = "word list"},
                  {.normalized = "사전",
                   .source = "naver_ko_en",
                   .definition = "a book of words<br>and their meanings",
                   .definition_len = 36},  // as the source counted it
                  {.normalized = "사전", .source = "lingoes_ko_en", .definition = "dictionary; lexicon"},
                  {.normalized = "가게", .source = "naver_ko_en", .definition = "shop, store"}});
  // The second 사전 shows that one lookup gathers entries from both files. Its entity must come out
  // as a bare ampersand and its i tags must vanish, while the quotation marks stay.
  MakeDictionary(
      d.file("dicts/b.db"),
      {{.headword = "사전", .definition = "Tom &amp; Jerry's <i>\"lexicon\"</i>", .source = "wiki_ko_en"},
       {.headword = "사과", .definition = "apple, the fruit of a dictionary tree", .source = "wiki_ko_en"}});
  // copy_file does not create missing parent directories, so this has to come first.
  std::filesystem::create_directories(d.file("noraw"));
  // Copied once a.db is complete and before the table is dropped, so dicts/a.db keeps its raw rows
  // for the other tests.
  std::filesystem::copy_file(d.file("dicts/a.db"), d.file("noraw/a.db"));
  // Runs against the copied file. Its entries remain, so a lookup still finds 가게 and fails only
  // when it goes on to the duplicates.
  MakeDb(d.file("noraw/a.db"), "DROP TABLE raw_entries;");
}

const std::string kDb = "--db={cwd}/dicts";
// The parentheses matter: braces would pick the list constructor and give a string of two
// characters. It is also defined ahead of kPlainSajeon, which uses it, because these constants are
// initialised in the order they appear.
const std::string kHyphens(60, '-');

// With more than one result, each gets a number and a line of hyphens stands between them; a
// single result has neither. The second entry has overlap 1 and no list of duplicates. The line
// break inside the naver definition is not indented to match the line before it.
const std::string kPlainSajeon =
    "검색 결과: 2건\n\n"
    "[1]\n그룹: ko-en\n표제어: 사전\n출처: lingoes_ko_en\n중복수: 3\n정의:\ndictionary; lexicon\n"
    "중복 원본: 3건\n"
    "  (1) 출처: lingoes_ko_en\n      정의: dictionary; lexicon\n"
    "  (2) 출처: naver_ko_en\n      정의: a book of words\nand their meanings\n"
    "  (3) 출처: wiki_ko_en\n      정의: word list\n" +
    kHyphens +
    "\n"
    "[2]\n그룹: ko-en\n표제어: 사전\n출처: wiki_ko_en\n중복수: 1\n정의:\nTom & Jerry's \"lexicon\"\n";

// The prefix " Lingoes " matches lingoes_ko_en, so it is trimmed and compared without regard to
// case. It drops the entry from b.db and two of the three raw rows, yet overlap_count stays 3,
// because that is the entry's stored number and not the length of the list shown.
const std::string kJsonSajeonFiltered =
    "{\n"
    "  \"results\": [\n"
    "    {\n"
    "      \"group\": \"ko-en\",\n"
    "      \"headword\": \"사전\",\n"
    "      \"source_dict\": \"lingoes_ko_en\",\n"
    "      \"overlap_count\": 3,\n"
    "      \"definition\": \"dictionary; lexicon\",\n"
    "      \"duplicates\": [\n"
    "        {\n"
    "          \"source_dict\": \"lingoes_ko_en\",\n"
    "          \"definition\": \"dictionary; lexicon\"\n"
    "        }\n"
    "      ]\n"
    "    }\n"
    "  ]\n"
    "}\n";

std::string Frame(const char* corner) {
  std::string s = std::string("\x1b[90m") + corner;
  // The line character takes several bytes in UTF-8, so the fill constructor used for kHyphens
  // cannot repeat it.
  for (int i = 0; i < 60; ++i) s += "─";
  return s + "\x1b[0m\n";
}

// 가게 has overlap 2 but one raw row, so the card gives the count and no list of duplicates.
const std::string kRichGage = "\x1b[1;36m🔎 검색 결과: 1건\x1b[0m\n\n" + Frame("┌") +
                              "│ \x1b[1;35m📘 결과\x1b[0m\n"
                              "│ \x1b[1;34m🧭 그룹:\x1b[0m ko-en\n"
                              "│ \x1b[1;34m🔤 표제어:\x1b[0m 가게\n"
                              "│ \x1b[1;34m📚 출처:\x1b[0m naver_ko_en\n"
                              "│ \x1b[1;34m🔁 중복수:\x1b[0m 2\n"
                              "│ \x1b[1;34m📖 정의:\x1b[0m\n"
                              "│ shop, store\n" +
                              Frame("└");

// The cases put options both before and after the command, since --output and --limit are accepted
// in either place. Without --group the lookups stay in ko-en, which is why finding dict needs
// --group en-ko.
TEST(Lookup, OutputModes) {
  const std::vector<Case> cases = {
      {"plain exact merges both files with duplicates",
       {kDb, "--output=plain", "exact", "--term", " 사전 "},
       kPlainSajeon,
       "",
       0},
      {"source prefix filters entries and duplicates",
       {kDb, "--source-prefix", " Lingoes ", "exact", "--term", "사전", "--output", "json"},
       kJsonSajeonFiltered,
       "",
       0},
      {"rich: one card, a lone duplicate is not shown", {kDb, "exact", "--term", "가게"}, kRichGage, "", 0},
      {"md prefix in the default group from the config",
       {kDb, "--group", "en-ko", "--output=md", "prefix", "--term", "di"},
       "# Search Results (1)\n\n## Result 1\n- Group: `en-ko`\n- Headword: `dict`\n- Source: "
       "`stardict_en_ko`\n"
       "- Overlap: `1`\n\nDefinition:\n\n사전\n\n",
       "",
       0},
      {"xml meaning",
       {kDb, "--output", "xml", "meaning", "--query", "apple"},
       "<results>\n  <result>\n    <group>ko-en</group>\n    <headword>사과</headword>\n"
       "    <source_dict>wiki_ko_en</source_dict>\n    <overlap_count>1</overlap_count>\n"
       "    <definition>apple, the fruit of a dictionary tree</definition>\n  </result>\n</results>\n",
       "",
       0},
      {"no results, plain", {kDb, "--output=plain", "exact", "--term", "없음"}, "결과가 없습니다.\n", "", 0},
      {"no results, rich",
       {kDb, "prefix", "--term", "zzz"},
       "\x1b[1;33m⚠️  결과가 없습니다.\x1b[0m\n",
       "",
       0},
      {"no results, md",
       {kDb, "exact", "--term", "x", "--output", "md"},
       "# Search Results\n\n_No results._\n",
       "",
       0},
      {"no results, json",
       {kDb, "exact", "--term", "x", "--output", "json"},
       "{\n  \"results\": []\n}\n",
       "",
       0},
      {"no results, xml", {kDb, "exact", "--term", "x", "--output", "xml"}, "<results></results>\n", "", 0},
      {"limit 0 finds nothing for exact",
       {kDb, "--output=plain", "exact", "--term", "사전", "--limit", "0"},
       "결과가 없습니다.\n",
       "",
       0},
      {"global limit carries over",
       {kDb, "--limit", "1", "--output=plain", "exact", "--term", "가게"},
       "검색 결과: 1건\n\n그룹: ko-en\n표제어: 가게\n출처: naver_ko_en\n중복수: 2\n정의:\nshop, store\n",
       "",
       0},
  };
  RunCases(cases, Prepare);
}

TEST(Lookup, OptionChecks) {
  // On -h this listing is expected on standard output, with only a short error on standard error,
  // and the status is still 1. The options appear in alphabetical order, so a new one belongs at
  // its sorted place.
  const std::string meaning_listing =
      "Usage of meaning:\n"
      "  -fast\n    \tfast FTS mode (default) (default true)\n"
      "  -limit int\n    \tmax results (default 20)\n"
      "  -output string\n    \toutput mode: rich|plain|md|json|xml (default \"rich\")\n"
      "  -query string\n    \tFTS query\n"
      "  -ranking\n    \tranked FTS mode (slower, more precise)\n";
  // The bogus output case leaves out --term as well, so it passes only if the mode is checked
  // first. The word "extra" after prefix is not taken as its term. An unknown flag prints its
  // message twice, above the usage on standard output and again as the error. The unterminated
  // quotation mark passes the option checks and fails only when the query runs.
  const std::vector<Case> cases = {
      {"exact without term", {kDb, "exact"}, "", "error: exact requires --term\n", 1},
      {"blank term", {kDb, "exact", "--term", "   "}, "", "error: exact requires --term\n", 1},
      {"prefix without term", {kDb, "prefix", "extra"}, "", "error: prefix requires --term\n", 1},
      {"meaning without query", {kDb, "meaning", "--query="}, "", "error: meaning requires --query\n", 1},
      {"output checked before term",
       {kDb, "exact", "--output", "bogus"},
       "",
       "error: invalid --output \"bogus\" (expected rich|plain|md|json|xml)\n",
       1},
      {"group is no command option",
       {kDb, "exact", "--group", "ko-en", "--term", "dict"},
       "flag provided but not defined: -group\nUsage of exact:\n  -limit int\n    \tmax results (default "
       "20)\n"
       "  -output string\n    \toutput mode: rich|plain|md|json|xml (default \"rich\")\n"
       "  -term string\n    \theadword\n",
       "error: flag provided but not defined: -group\n",
       1},
      {"meaning help", {kDb, "meaning", "-h"}, meaning_listing, "error: flag: help requested\n", 1},
      {"bad full-text query",
       {kDb, "meaning", "--query", "\"unterminated"},
       "",
       "error: query entries: unterminated string\n",
       1},
  };
  RunCases(cases, Prepare);
}

// Looks up 가게 because its entry can be read while its duplicates cannot. Plain has already written
// the entry by then and keeps it; json, md and xml must leave standard output empty, so a reader
// never gets half a document. The error and status 1 are the same in all four modes.
TEST(Lookup, FailingDuplicatesQuery) {
  const std::string noraw = "--db={cwd}/noraw";
  // The words after the second colon are SQLite's own message for a missing table, and those
  // before it name the step that failed.
  const std::string err = "error: query duplicates: no such table: raw_entries\n";
  const std::vector<Case> cases = {
      // Terminal styles keep what was printed before the failure.
      {"plain",
       {noraw, "--output=plain", "exact", "--term", "가게"},
       "검색 결과: 1건\n\n그룹: ko-en\n표제어: 가게\n출처: naver_ko_en\n중복수: 2\n정의:\nshop, store\n",
       err,
       1},
      {"json prints nothing", {noraw, "--output=json", "exact", "--term", "가게"}, "", err, 1},
      {"md prints nothing", {noraw, "--output=md", "exact", "--term", "가게"}, "", err, 1},
      {"xml prints nothing", {noraw, "--output=xml", "exact", "--term", "가게"}, "", err, 1},
  };
  RunCases(cases, Prepare);
}

}  // namespace
}  // namespace quillix::e2e
