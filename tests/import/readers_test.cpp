// The index readers and the parts of the input formats below them.
#include <gtest/gtest.h>

#include "import/dictd_index.h"
#include "import/fixtures.h"
#include "import/input_stream.h"
#include "import/stardict.h"
#include "import/stardict_index.h"
#include "import/tsv.h"

namespace quillix::import {
namespace {

using testing::Gzip;
using testing::IdxBytes;

// Every record of an .idx, or the error that ended the reading.
std::string ReadIdx(std::string_view bytes, int bits) {
  InputStream in = InputStream::FromMemory(bytes, "d.idx");
  IdxReader reader(in, bits);
  IdxRecord r;
  std::string out;
  for (;;) {
    // Next has three outcomes: a failure, false at a clean end, or true with r filled. Records
    // read before a failure stay in the result, so one string shows both how far the reader came
    // and why it stopped.
    auto more = reader.Next(r);
    if (!more) return out + "error: " + more.error().message();
    if (!*more) return out;
    out += r.word + "@" + std::to_string(r.offset) + "+" + std::to_string(r.size) + " ";
  }
}

TEST(StarDictIndex, RecordsOf32And64BitOffsets) {
  const std::vector<std::pair<std::string, std::string>> entries = {{"a", "xx"}, {"사전", "yyy"}};
  // The data "xx" takes 2 bytes from offset 0, so "yyy" begins at 2 with size 3. The width passed
  // to the reader has to match the one the bytes were written with, as a record does not carry it.
  EXPECT_EQ(ReadIdx(IdxBytes(entries, false), 32), "a@0+2 사전@2+3 ");
  EXPECT_EQ(ReadIdx(IdxBytes(entries, true), 64), "a@0+2 사전@2+3 ");
  EXPECT_EQ(ReadIdx(Gzip(IdxBytes(entries, true), true), 64), "a@0+2 사전@2+3 ");
  EXPECT_EQ(ReadIdx("", 32), "");
}

TEST(StarDictIndex, BrokenRecordsNameTheEntry) {
  const std::string good = IdxBytes({{"a", "xx"}}, false);
  std::string corrupt = Gzip(good);
  // Byte 10 is the first after the fixed gzip header. The lowest bit of 0x07 marks the last block
  // and the next two give type 3, which deflate reserves.
  corrupt[10] = '\x07';  // the first deflate block, of a type that does not exist
  // Lengths are passed because the literals hold NULs. The offset is 0 and the size 0x01000001,
  // which is 16777217, one above the limit.
  const std::string big = std::string("big\0", 4) + std::string("\0\0\0\0\x01\0\0\x01", 8);
  // A lone "b" lacks its closing NUL, while "b" with three NULs has it but only two of the eight
  // bytes for offset and size. The message for an over-long headword quotes just its first 40
  // characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {good + "b", "a@0+2 error: d.idx: entry 2 (\"b\"): the file ends inside the entry"},
      {good + std::string("b\0\0\0", 4),
       "a@0+2 error: d.idx: entry 2 (\"b\"): the file ends inside the entry"},
      {big, "error: d.idx: entry 1 (\"big\"): size 16777217 is beyond the limit of 16777216 bytes"},
      {std::string(5000, 'w'),
       "error: d.idx: entry 1 (\"" + std::string(40, 'w') + "\"): headword longer than 4096 bytes"},
      {Gzip(good).substr(0, 12), "error: d.idx: gzip data ends early"},
      {corrupt, "error: d.idx: gzip data is corrupt: invalid block type"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(ReadIdx(bytes, 32), want);
}

TEST(StarDictIndex, Synonyms) {
  // The first record takes 10 bytes and "cut" with two NULs takes 5; the 16th is the literal's own
  // terminator. So "cut" has its NUL and two of the four target bytes. The literal is split
  // because \x02 would otherwise take the "c" as a hex digit.
  const std::string bytes(
      "pomme\0\0\0\0\x02"
      "cut\0\0",
      16);
  InputStream in = InputStream::FromMemory(bytes, "d.syn");
  SynReader reader(in);
  SynRecord r;
  ASSERT_TRUE(reader.Next(r).value());
  EXPECT_EQ(r.word, "pomme");
  EXPECT_EQ(r.target, 2u);
  auto cut = reader.Next(r);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "d.syn: entry 2 (\"cut\"): the file ends inside the entry");
}

TEST(StarDictIndex, IfoFile) {
  // A byte order mark and mixed line ends are accepted, and a value starts after the first "=", so
  // the book name keeps its own one.
  auto ok = ParseIfo(
      "\xEF\xBB\xBFStarDict's dict ifo file\r\nversion=3.0.0\r\nbookname=Dict = one\r\nwordcount=2\n"
      "idxfilesize=30\nidxoffsetbits=64\nsametypesequence=tm\n",
      "d.ifo");
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->bookname, "Dict = one");
  EXPECT_EQ(ok->wordcount, 2u);
  EXPECT_EQ(ok->idxfilesize, 30u);
  EXPECT_EQ(ok->idxoffsetbits, 64);
  EXPECT_EQ(ok->sametypesequence, "tm");
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "d.ifo: not a StarDict .ifo file (it is empty)"},
      {"Some other file\nversion=2.4.2\n",
       "d.ifo: not a StarDict .ifo file (its first line is not \"StarDict's dict ifo file\")"},
      {"StarDict's dict ifo file\nversion=2.4.2\nwordcount=12a\n",
       "d.ifo: wordcount \"12a\" is not a number"},
      {"StarDict's dict ifo file\nversion=3.0.0\nwordcount=1\nidxoffsetbits=48\n",
       "d.ifo: idxoffsetbits must be 32 or 64, not \"48\""},
      {"StarDict's dict ifo file\nbookname=x\nwordcount=1\n", "d.ifo: no version"},
      {"StarDict's dict ifo file\nversion=2.4.2\n", "d.ifo: no wordcount"},
  };
  for (const auto& [text, want] : bad) {
    auto r = ParseIfo(text, "d.ifo");
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message(), want);
  }
}

TEST(StarDictIndex, EntryFields) {
  struct Case {
    // When empty, each field in the data is preceded by its own type letter.
    std::string types;
    std::string data;
    std::string want;  // "-" when nothing is usable; "error: ..." for a failure
  };
  // Lower-case types end at a NUL or at the end of the data; upper-case ones begin with a
  // four-byte big-endian size. In the "P" case that size is 9 but only 2 bytes follow. "W" in "Wm"
  // is stepped over by its size of 2, which is what lets the "m" field be found.
  const std::vector<Case> cases = {
      {"m", "a < b", "a &lt; b"},
      {"tm", std::string("ˈæ\0apple", 10), "[ˈæ]<br>apple"},
      {"mh", std::string("plain\0<b>x</b>", 14), "plain<br><b>x</b>"},
      {"Wm", std::string("\0\0\0\2ab", 6) + "text", "text"},
      {"lm", std::string("locale\0", 7), "-"},
      {"", std::string("mone\0Wxx", 8), "error: the data ends inside the size of a field of type \"W\""},
      {"",
       std::string("P\0\0\0\x09"
                   "ab",
                   7),
       "error: a field of type \"P\" of 9 bytes runs past the entry's data"},
      {"", std::string("r\0k<x/>\0", 8), "-"},
      {"", "mno end", "no end"},
  };
  for (const Case& c : cases) {
    std::string out;
    auto r = StarDictEntryText(c.data, c.types, out);
    const std::string got = !r ? "error: " + r.error().message() : *r ? out : "-";
    EXPECT_EQ(got, c.want) << c.types << " " << c.data;
  }
}

TEST(DictdIndex, NumbersAndLines) {
  // Digits are base 64 with the highest first: "CF" is 2 * 64 + 5 = 133. A number too long for the
  // result gives nullopt instead of wrapping round.
  EXPECT_EQ(DictdNumber("A"), 0u);
  EXPECT_EQ(DictdNumber("/"), 63u);
  EXPECT_EQ(DictdNumber("BA"), 64u);
  EXPECT_EQ(DictdNumber("CF"), 133u);
  for (const std::string_view bad : {"", "A=", "*", "//////////////////"})
    EXPECT_EQ(DictdNumber(bad), std::nullopt);

  InputStream in = InputStream::FromMemory("a\tA\tC\n\r\nkey\tB\tD\tKey Orig\r\nb\tA\n", "d.index");
  DictdIndexReader reader(in);
  DictdIndexLine r;
  ASSERT_TRUE(reader.Next(r).value());
  EXPECT_EQ(r.headword, "a");
  EXPECT_EQ(r.length, 2u);
  ASSERT_TRUE(reader.Next(r).value());
  EXPECT_EQ(r.headword, "Key Orig");
  EXPECT_EQ(r.offset, 1u);
  EXPECT_EQ(reader.line(), 3u);
  auto bad = reader.Next(r);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "d.index:4: not headword TAB offset TAB length");
  EXPECT_TRUE(IsDictdMetadata("00-database-info"));
  EXPECT_TRUE(IsDictdMetadata("00databaseshort"));
  // A leading "00" alone does not make a headword metadata.
  EXPECT_FALSE(IsDictdMetadata("00 gauge"));
}

// An unknown escape and a backslash at the very end are kept as they stand.
TEST(Tsv, Escapes) { EXPECT_EQ(Unescape("a\\nb\\tc\\\\d\\x\\"), "a\nb\tc\\d\\x\\"); }

}  // namespace
}  // namespace quillix::import
