// `quillix import` as a user runs it: what it prints, the bad inputs it
// refuses, and an earlier dictionary at --out that no failure, refusal or
// signal may touch.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "import/fixtures.h"
#include "support/process.h"
#include "support/quillix_process.h"

namespace quillix::import {
namespace {

using namespace std::chrono_literals;
using quillix::testing::EntryNames;
using quillix::testing::ProcessResult;
using quillix::testing::ReadFileText;
using testing::DictdFiles;
using testing::StarDictFiles;
using testing::TempDir;

const std::string kEarlier = "an earlier dictionary, byte for byte";

ProcessResult Import(const TempDir& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), {QUILLIX_BIN, "import"});
  return quillix::testing::RunProcess(args, cwd.path());
}

TEST(ImportCommand, SummaryOnStdoutNothingElse) {
  TempDir cwd;
  cwd.Write("w.tsv", "apple\tfruit\nbanana\tyellow\n\tno headword\n");
  // A reader of the earlier file keeps reading it: the new one takes its name.
  cwd.Write("out.db", kEarlier);
  const int old_fd = open(cwd.file("out.db").c_str(), O_RDONLY);
  const ProcessResult r = Import(cwd, {"--out", "out.db", "--force", "--group", "en-ko", "w.tsv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // no progress bar when standard error is no terminal
  EXPECT_THAT(r.out,
              ::testing::MatchesRegex("Imported 2 entries from 1 source \\(1 skipped\\) into out\\.db, "
                                      "[0-9.]+ KiB\n"));
  char buf[64] = {};
  EXPECT_EQ(pread(old_fd, buf, sizeof buf, 0), static_cast<ssize_t>(kEarlier.size()));
  EXPECT_EQ(std::string(buf), kEarlier);
  close(old_fd);
  EXPECT_EQ(EntryNames(cwd.path()), (std::vector<std::string>{"out.db", "w.tsv"}));
  const ProcessResult found = quillix::testing::RunProcess(
      {QUILLIX_BIN, "--db", "out.db", "--group", "en-ko", "--output", "json", "exact", "--term", "banana"},
      cwd.path());
  EXPECT_THAT(found.out, ::testing::HasSubstr("\"definition\": \"yellow\""));
  EXPECT_THAT(found.out, ::testing::HasSubstr("\"source_dict\": \"w\""));
}

struct BadInput {
  std::string name;
  std::function<void(const TempDir&)> setup;
  std::vector<std::string> args;  // after "import"; --out out.db --force unless the case has its own
  std::string err;                // the error line, without "error: " and the line feed
};

std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, s.size() - n); }

std::vector<BadInput> BadInputs() {
  const StarDictFiles two = {.name = "d", .entries = {{"a", "xx"}, {"b", "yyy"}}};
  return {
      {"truncated index",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         d.Write("d.idx", Cut(testing::IdxBytes(two.entries, false), 3));
       },
       {"d.ifo"},
       "d.idx: entry 2 (\"b\"): the file ends inside the entry"},
      {"index cut at an entry",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         d.Write("d.idx", testing::IdxBytes({two.entries[0]}, false));
       },
       {"d.ifo"},
       "d.idx: the index ends after entry 1, but d.ifo gives wordcount=2"},
      {"offset beyond the data",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         d.Write("d.dict", "xxyy");
       },
       {"d.ifo"},
       "d.idx: entry 2 (\"b\"): offset 2 and size 3 reach beyond the 4 bytes of d.dict"},
      {"dictd text beyond the data",
       [](const TempDir& d) {
         testing::WriteDictd(
             d, {.name = "t", .short_name = "", .entries = {{"ok", "fine\n"}}, .dictzip = false});
         d.Write("t.index", ReadFileText(d.file("t.index")) + "apple\tA\tBA\n");
       },
       {"t.index"},
       "t.index:3: \"apple\": offset 0 and length 64 reach beyond the 57 bytes of t.dict"},
      {"gzip error",
       [](const TempDir& d) {
         testing::WriteDictd(d, {.name = "t", .entries = {{"ok", "fine\n"}}});
         std::string dz = ReadFileText(d.file("t.dict.dz"));
         dz[dz.size() - 5] ^= 0x55;  // the checksum in the gzip trailer
         d.Write("t.dict.dz", dz);
       },
       {"t.index"},
       "t.dict.dz: gzip data is corrupt: incorrect data check"},
      {"invalid UTF-8 in a headword",
       [](const TempDir& d) { d.Write("w.tsv", "good\tok\nb\xff\tbad\n"); },
       {"w.tsv"},
       "w.tsv:2: \"b\\xff\": headword is not valid UTF-8"},
      {"absurd size",
       [](const TempDir& d) {
         testing::WriteDictd(d, {.name = "t", .entries = {{"ok", "fine\n"}}, .dictzip = false});
         d.Write("t.index", "huge\tA\t" + testing::DictdDigits(std::uint64_t{1} << 40) + "\n");
       },
       {"t.index"},
       "t.index:1: \"huge\": length 1099511627776 is beyond the limit of 16777216 bytes"},
      {"missing companion file",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         unlink(d.file("d.idx").c_str());
       },
       {"d.ifo"},
       "d.ifo: missing companion file d.idx or .idx.gz or .idx.dz"},
      {"word list line without a tab",
       [](const TempDir& d) { d.Write("w.tsv", "apple fruit\n"); },
       {"w.tsv"},
       "w.tsv:1: no tab between the headword and the definition"},
      {"not a StarDict .ifo",
       [](const TempDir& d) {
         testing::WriteStarDict(d, {.name = "d", .entries = {{"a", "xx"}}});
         d.Write("d.ifo", "<html>\n");
       },
       {"d.ifo"},
       "d.ifo: not a StarDict .ifo file (its first line is not \"StarDict's dict ifo file\")"},
      {"unknown kind of file",
       [](const TempDir& d) { d.Write("w.csv", "a,b\n"); },
       {"w.csv"},
       "w.csv: not a dictionary input (expected a StarDict .ifo, a dictd .index or a .tsv word list)"},
      {"no such input", [](const TempDir&) {}, {"gone.tsv"}, "gone.tsv: no such file or directory"},
      {"the second input bad, after the first was read",
       [](const TempDir& d) {
         d.Write("w.tsv", "apple\tfruit\n");
         d.Write("x.tsv", "pear fruit\n");
       },
       {"w.tsv", "x.tsv"},
       "x.tsv:1: no tab between the headword and the definition"},
      {"existing --out without --force",
       [](const TempDir& d) { d.Write("w.tsv", "apple\tfruit\n"); },
       {"--out", "out.db", "w.tsv"},
       "out.db exists (use --force to replace it)"},
      {"--out is an input",
       [](const TempDir& d) { d.Write("w.tsv", "apple\tfruit\n"); },
       {"--out", "w.tsv", "--force", "w.tsv"},
       "w.tsv is w.tsv, an input: choose another --out"},
      {"bad group",
       [](const TempDir& d) { d.Write("w.tsv", "apple\tfruit\n"); },
       {"--out", "out.db", "--force", "--group", "koen", "w.tsv"},
       "invalid --group \"koen\" (expected SOURCE-TARGET languages, as ko-en)"},
      {"no input",
       [](const TempDir&) {},
       {"--out", "out.db", "--force"},
       "import requires an input file (a StarDict .ifo, a dictd .index or a .tsv word list)"},
      {"no --out", [](const TempDir&) {}, {"w.tsv"}, "import requires --out FILE.db"},
  };
}

TEST(ImportCommand, BadInputIsRefusedAndTheEarlierFileStays) {
  for (const BadInput& c : BadInputs()) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    c.setup(cwd);
    cwd.Write("out.db", kEarlier);
    const std::vector<std::string> before = EntryNames(cwd.path());
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--out") == args.end() && c.name != "no --out")
      args.insert(args.begin(), {"--out", "out.db", "--force"});
    const ProcessResult r = Import(cwd, args);
    EXPECT_EQ(r.err, "error: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileText(cwd.file("out.db")), kEarlier);
    EXPECT_EQ(EntryNames(cwd.path()), before);  // no temporary file left
  }
}

// The quit signal ends the process by itself; an interrupt, a termination
// signal and a hang-up stop the command (tests/e2e/signals_test.cpp).
TEST(ImportCommand, QuitLeavesTheEarlierFile) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action writes one
  TempDir words;
  const std::string list = words.Write("big.tsv", quillix::testing::WordList(200000));
  for (const int sig : {SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir cwd, out;
    out.Write("out.db", kEarlier);
    quillix::testing::QuillixProcess run({"import", "--force", "--out", out.file("out.db"), list},
                                         cwd.path());
    ASSERT_TRUE(quillix::testing::WaitForPartFile(out.path()));
    run.Signal(sig);
    EXPECT_EQ(run.Wait(10s), 128 + sig);
    EXPECT_EQ(run.Stdout(), "");
    EXPECT_EQ(EntryNames(out.path()), std::vector<std::string>{"out.db"});
    EXPECT_EQ(ReadFileText(out.file("out.db")), kEarlier);
  }
}

}  // namespace
}  // namespace quillix::import
