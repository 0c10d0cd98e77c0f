// Dictionaries of every input format imported, then looked up the way the
// front ends do: the records each lookup gives, with their duplicate sources.
#include "import/import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "db/sqlite.h"
#include "db/store.h"
#include "import/fixtures.h"
#include "lookup/lookup.h"

namespace quillix::import {
namespace {

using lookup::Kind;
using testing::DictdFiles;
using testing::StarDictFiles;
using testing::TempDir;
using testing::WriteDictd;
using testing::WriteStarDict;

// "headword [source] xN: definition", then " | source: definition" per duplicate.
std::vector<std::string> Lines(const lookup::Outcome& outcome) {
  // An outcome without hits gives an empty vector, which is what a query with an empty `want`
  // expects.
  std::vector<std::string> lines;
  for (const lookup::Hit& h : outcome.hits) {
    const db::Entry& e = h.entry;
    std::string line =
        e.headword + " [" + e.source_dict + "] x" + std::to_string(e.overlap_count) + ": " + e.definition;
    // Duplicates are appended in the order the lookup gives them, so an expected string fixes
    // their order as well as their text. A hit without duplicates ends after its definition.
    for (const db::DuplicateEntry& d : h.duplicates) line += " | " + d.source_dict + ": " + d.definition;
    lines.push_back(line);
  }
  return lines;
}

// `want` is compared whole and in order with what Lines() makes of the hits, so an extra, missing
// or reordered record fails the query. An empty `want` states that the term must not be found.
struct Query {
  Kind kind;
  std::string term;
  std::vector<std::string> want;
};

// One import and the lookups made on its result. Cases() fills the members by position, so a new
// one belongs at the end, with a default, or the existing initialisers shift.
struct RoundTrip {
  std::string name;
  // A function rather than a list of paths, because the directory exists only once the test runs
  // the case. It writes the files and returns their paths in the order Import gets them.
  std::function<std::vector<std::string>(const TempDir&)> inputs;
  std::vector<Query> queries;
  // Used for both the import and every lookup of the case, so the two cannot drift apart.
  std::string group = "en-en";
  // Left empty, the summary is not checked. Otherwise it must follow "Imported " directly, so the
  // text includes the singular or plural form, as in "1 entry from 1 source".
  std::string summary_counts = "";  // "N entries from M sources (K skipped)" part of the summary
};

const std::string kStarDictName = "Tiny StarDict";

std::vector<RoundTrip> Cases() {
  return {
      {"stardict plain text with synonyms",
       [](const TempDir& d) {
         // Synonyms point at entries by position, so all three belong to Apple. Three headwords
         // plus pomme and Apfel make the 5 entries expected; the synonym apple differs from its
         // own headword only in case and is counted neither as an entry nor as skipped.
         return std::vector<std::string>{
             WriteStarDict(d, {.entries = {{"Apple", "a round fruit\nred or green"},
                                           {"banana", "yellow & long"},
                                           {"Zebra", "striped <horse>"}},
                               .synonyms = {{"pomme", 0}, {"Apfel", 0}, {"apple", 0}}})};
       },
       {{Kind::kExact, "apple", {"Apple [Tiny StarDict] x1: a round fruit<br>red or green"}},
        {Kind::kExact, "pomme", {"pomme [Tiny StarDict] x1: a round fruit<br>red or green"}},
        {Kind::kExact, "apfel", {"Apfel [Tiny StarDict] x1: a round fruit<br>red or green"}},
        {Kind::kPrefix, "z", {"Zebra [Tiny StarDict] x1: striped &lt;horse&gt;"}},
        {Kind::kMeaning, "yellow", {"banana [Tiny StarDict] x1: yellow &amp; long"}}},
       "en-en",
       "5 entries from 1 source (0 skipped)"},
      {"stardict with 64-bit offsets, dictzip data and a gzipped index; Unicode headwords",
       [](const TempDir& d) {
         // The first headword is spelled in conjoining jamo, yet the composed spelling must find
         // it and the record must show it as written. Its five code points take 15 bytes against 9
         // for the three composed syllables of the second, hence the order the prefix query
         // expects.
         return std::vector<std::string>{
             WriteStarDict(d, {.bookname = "Korean",
                               .entries = {{"\u1109\u1161\u110c\u1165\u11ab", "dictionary"},
                                           {"사전학", "lexicography"},
                                           {"STRASSE", "street"},
                                           {"A\u030angstro\u0308m", "a unit"}},
                               .offset64 = true,
                               .dictzip = true,
                               .idx_gz = true})};
       },
       {{Kind::kExact, "사전", {"\u1109\u1161\u110c\u1165\u11ab [Korean] x1: dictionary"}},
        // Shorter headwords first, in bytes: the decomposed form is the longer.
        {Kind::kPrefix,
         "사전",
         {"사전학 [Korean] x1: lexicography", "\u1109\u1161\u110c\u1165\u11ab [Korean] x1: dictionary"}},
        {Kind::kExact, "strasse", {"STRASSE [Korean] x1: street"}},
        {Kind::kExact, "ångström", {"A\u030angstro\u0308m [Korean] x1: a unit"}}},
       "ko-en"},
      {"stardict markup of each type",
       [](const TempDir& d) {
         // Each dictionary needs its own `name`, as all are written to one directory. Data with
         // embedded NULs is given with its length, since a plain literal would end at the first
         // NUL: 11 bytes of phonetics, a NUL and 5 of "sound" make 17. With empty `types`, m and h
         // fields end in a NUL, while W is followed by a four-byte big-endian size, here 3 for
         // "abc". The entry with nothing but W data is the one skipped.
         return std::vector<std::string>{
             WriteStarDict(d, {.name = "h",
                               .bookname = "H",
                               .types = "h",
                               .entries = {{"html", "<p>one</p><strong>two</strong><br class=x>3"}}}),
             WriteStarDict(
                 d, {.name = "x",
                     .bookname = "X",
                     .types = "x",
                     .entries = {{"xdxf",
                                  "<k>xdxf</k><abr>n.</abr><tr>ks</tr> <ex>an <kref>example</kref></ex>"}}}),
             WriteStarDict(d,
                           {.name = "g",
                            .bookname = "G",
                            .types = "g",
                            .entries = {{"pango", "<span weight=\"bold\">big</span> <big>deal</big>\nyes"}}}),
             WriteStarDict(d, {.name = "t",
                               .bookname = "T",
                               .types = "tm",
                               .entries = {{"phonetic", std::string("f\u0259\u02c8net\u026ak\0sound", 17)}}}),
             WriteStarDict(d, {.name = "n",
                               .bookname = "N",
                               .types = "",
                               .entries = {{"mixed", std::string("mplain\0hhtml <b>b</b>\0", 22)},
                                           {"sound", std::string("W\0\0\0\3abc", 8)},
                                           {"both", std::string("W\0\0\0\3abcmtext\0", 14)}}})};
       },
       {{Kind::kExact, "html", {"html [H] x1: <br>one<br><b>two</b><br>3"}},
        {Kind::kExact, "xdxf", {"xdxf [X] x1: <b>xdxf</b><br><i>n.</i> [ks] ▷ an example"}},
        {Kind::kExact, "pango", {"pango [G] x1: <b>big</b> deal<br>yes"}},
        {Kind::kExact, "phonetic", {"phonetic [T] x1: [f\u0259\u02c8net\u026ak]<br>sound"}},
        {Kind::kExact, "mixed", {"mixed [N] x1: plain<br>html <b>b</b>"}},
        {Kind::kExact, "sound", {}},
        {Kind::kExact, "both", {"both [N] x1: text"}}},
       "en-en",
       "6 entries from 5 sources (1 skipped)"},
      {"dictd, dictzip data",
       [](const TempDir& d) {
         // Both headwords fold to one key within one source, so their texts are joined with <br>
         // and the count stays x1. The blank lines that end the first text must not add further
         // breaks.
         return std::vector<std::string>{WriteDictd(
             // Wrapped at 48 columns.
             d, {.entries = {
                     {"Apple",
                      "Apple \\Ap\"ple\\, n. The fleshy pome or fruit of a\n"
                      "   rosaceous tree cultivated in numberless\n   varieties.\n   [1913 Webster]\n\n"},
                     {"apple", "apple\n    n 1: fruit with red or yellow or green skin\n"}}})};
       },
       {{Kind::kExact,
         "apple",
         {"Apple [Tiny dictd] x1: Apple \\Ap\"ple\\, n. The fleshy pome or fruit of a rosaceous tree "
          "cultivated "
          "in numberless varieties.<br>[1913 Webster]<br>apple<br>n 1: fruit with red or yellow or green "
          "skin"}},
        {Kind::kExact, "00-database-info", {}}}},
      {"dictd wrapped to one width at one indent",
       [](const TempDir& d) {
         // Enough entries to show the width, 64 columns.
         DictdFiles files;
         // The "To furnish" and "military" lines share one indent, so they join only if the
         // source's width is known, and a single text is too little to guess it from. Twenty
         // entries of five lines give 100 lines. The number in each headword keeps the entries
         // from merging into one.
         for (int i = 0; i < 20; ++i)
           files.entries.emplace_back("word" + std::to_string(i),
                                      "Word" + std::to_string(i) +
                                          " \\Word\\, v. t.\n"
                                          "   To furnish with dress, or equipments, esp. those for\n"
                                          "   military service; to equip; to attire; to array.\n"
                                          "   [1913 Webster]\n"
                                          "         Both accoutered like young men.          --Shak.\n");
         return std::vector<std::string>{WriteDictd(d, files)};
       },
       {{Kind::kExact,
         "word7",
         {"word7 [Tiny dictd] x1: Word7 \\Word\\, v. t.<br>To furnish with dress, or equipments, esp. those "
          "for military service; to equip; to attire; to array.<br>[1913 Webster]<br>"
          "Both accoutered like young men.          --Shak."}}}},
      {"stardict plain text wrapped to one width",
       [](const TempDir& d) {
         StarDictFiles files{.bookname = "Wrapped"};
         // The same guess for StarDict text, with no indent to help. The second line ends well
         // short of the first, so the sentence after it must keep its own line, and the final
         // newline must leave no trailing <br>.
         for (int i = 0; i < 20; ++i)
           files.entries.emplace_back("word" + std::to_string(i),
                                      "To furnish with dress, or equipments, esp. those for\n"
                                      "military service; to equip; to attire.\n"
                                      "Both accoutered like young men.\n");
         return std::vector<std::string>{WriteStarDict(d, files)};
       },
       {{Kind::kExact,
         "word3",
         {"word3 [Wrapped] x1: To furnish with dress, or equipments, esp. those for military service; to "
          "equip; "
          "to attire.<br>Both accoutered like young men."}}}},
      {"word list with escapes",
       [](const TempDir& d) {
         // The byte order mark is a literal of its own because a hex escape would take the "a" of
         // "apple" as another digit. In the file, \n, \t and a doubled backslash are escapes,
         // while the \d in c:\dir is none and keeps its backslash. The CRLF, the empty line and
         // the spaces around "tab" must leave no trace in the records.
         return std::vector<std::string>{
             d.Write("words.tsv",
                     "\xEF\xBB\xBF"
                     "apple\tfruit\\nred\r\n\n  tab  \ta\\tb\nback\\\\slash\tc:\\dir\n")};
       },
       {{Kind::kExact, "apple", {"apple [words] x1: fruit<br>red"}},
        {Kind::kExact, "tab", {"tab [words] x1: a\tb"}},
        {Kind::kExact, "back\\slash", {"back\\slash [words] x1: c:\\dir"}}}},
      {"control characters left out of headwords and definitions",
       [](const TempDir& d) {
         // The length 36 covers the first line with its embedded NUL, and the literal is split so
         // that \x9b does not swallow "31". Only the control characters go: the printable rest of
         // each sequence, "[2J" and "31m", stays, as does the tab inside the definition. The
         // second line's headword becomes empty, which makes it the one skipped.
         return std::vector<std::string>{d.Write("c.tsv", std::string("nu\0ll\tkeeps\x1b[2J text\x7f\xc2\x9b"
                                                                      "31m and\ttabs\n",
                                                                      36) +
                                                              "\x01\x02\tnothing left of the headword\n")};
       },
       {{Kind::kExact, "null", {"null [c] x1: keeps[2J text31m and\ttabs"}}},
       "en-en",
       "1 entry from 1 source (1 skipped)"},
      {"control characters and broken bytes left out of source names",
       [](const TempDir& d) {
         // Source names come from the bookname and from the file name, so both carry control
         // characters here. The byte \xff is not dropped but shown as U+FFFD; the file system must
         // accept it in a name.
         return std::vector<std::string>{
             WriteStarDict(d, {.bookname = "Evil\x1b]0;title\x07 Book", .entries = {{"apple", "fruit"}}}),
             d.Write("w\x1b[31m\xff.tsv", "pear\tfruit\n")};
       },
       {{Kind::kExact, "apple", {"apple [Evil]0;title Book] x1: fruit"}},
        {Kind::kExact, "pear", {"pear [w[31m\uFFFD] x1: fruit"}}}},
      {"one headword in three sources and twice in one",
       [](const TempDir& d) {
         // The count is of sources, not rows: six rows from four sources give x4. Within long.tsv
         // the repeated definition is kept once and the different one is joined to it. The shown
         // entry's own source is listed among the duplicates too, and their order is not that of
         // the inputs: long precedes Tiny dictd.
         return std::vector<std::string>{
             WriteStarDict(d, {.bookname = "lingoes_mini", .entries = {{"Run", "go fast"}}}),
             WriteDictd(d, {.entries = {{"run", "run\n  to move swiftly on foot\n"}}}),
             d.Write(
                 "long.tsv",
                 "run\tto go by moving the legs rapidly\nRUN\tone\nrun\tto go by moving the legs rapidly\n"),
             d.Write("broken.tsv", "run\ta very long definition \xff that has a broken byte in it\n")};
       },
       {{Kind::kExact,
         "run",
         {"Run [lingoes_mini] x4: go fast | lingoes_mini: go fast"
          " | long: to go by moving the legs rapidly<br>one | Tiny dictd: run<br>to move swiftly on foot"
          " | broken: a very long definition \uFFFD that has a broken byte in it"}}}},
  };
}

// What the file holds beyond what the lookups show: every table in
// headword order by rowid, and source rows only for shared headwords.
void ExpectLaidOutForLookups(const std::string& path) {
  auto db = db::sqlite::Database::Open(path, SQLITE_OPEN_READONLY);
  // A failed ASSERT leaves only this function; the calling test goes on to its lookups.
  ASSERT_TRUE(db) << db.error().message();
  std::vector<std::string> counts;
  for (const char* table : {"entries", "raw_entries"}) {
    counts.clear();
    // Counts the rows whose predecessor by rowid has a greater key: (1, "b") followed by (1, "a")
    // counts one, equal keys count none. The first row has no predecessor, so its comparison is
    // NULL and WHERE drops it. The table name is spliced in because SQL parameters cannot stand
    // for one.
    const std::string sql =
        std::string(
            "SELECT count(*) FROM (SELECT dictionary_group_id AS g, normalized_headword AS h,"
            " lag(dictionary_group_id) OVER o AS pg, lag(normalized_headword) OVER o AS ph"
            " FROM ") +
        table + " WINDOW o AS (ORDER BY rowid)) WHERE (pg, ph) > (g, h)";
    ASSERT_TRUE(db::sqlite::FirstRowText(db->get(), sql.c_str(), counts));
    EXPECT_EQ(counts, std::vector<std::string>{"0"}) << table << " out of headword order";
  }
  counts.clear();
  // A raw row is counted when no entry of its headword has an overlap above 1, so a headword found
  // in one source must leave no raw rows. The reverse, rows missing for a shared headword, shows
  // up in the duplicates that the lookups compare.
  ASSERT_TRUE(db::sqlite::FirstRowText(
      db->get(),
      "SELECT count(*) FROM raw_entries AS r WHERE NOT EXISTS (SELECT 1 FROM entries"
      " AS e WHERE e.normalized_headword = r.normalized_headword AND e.overlap_count > 1)",
      counts));
  EXPECT_EQ(counts, std::vector<std::string>{"0"}) << "raw_entries rows that no lookup reads";
}

TEST(ImportRoundTrip, LookupsFindWhatWasImported) {
  for (const RoundTrip& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, since the cases reuse file names such as out.db and the
    // fixtures' defaults.
    TempDir dir;
    ProgressBar quiet(false);
    const std::string out = dir.file("out.db");
    auto summary =
        Import({.out = out, .group = c.group, .inputs = c.inputs(dir)}, Context::Background(), quiet);
    // This ends the whole test, so the cases after a failed import do not run, whereas a mismatch
    // reported by EXPECT lets the remaining queries and cases go on.
    ASSERT_TRUE(summary) << summary.error().message();
    if (!c.summary_counts.empty()) {
      EXPECT_THAT(*summary, ::testing::StartsWith("Imported " + c.summary_counts));
    }
    ExpectLaidOutForLookups(out);
    auto store = db::Store::Open(out);
    ASSERT_TRUE(store) << store.error().message();
    for (const Query& q : c.queries) {
      SCOPED_TRACE(q.term);
      auto found = lookup::Find(Context::Background(), **store,
                                {.kind = q.kind, .group = c.group, .term = q.term, .limit = 10});
      ASSERT_TRUE(found) << found.error().message();
      EXPECT_EQ(Lines(*found), q.want);
    }
  }
}

}  // namespace
}  // namespace quillix::import
