// `quillix import` as a user runs it: what it prints, the bad inputs it
// refuses, and an earlier dictionary at --out that no failure, refusal or
// signal may touch.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

// Each test starts the built quillix binary as a child process in temporary directories, then
// looks at its exit status, its output and the names left in the folder. Refusals are
// table-driven: BadInputs pairs a setup with the exact error line, and one loop runs them all. The
// tests that signal an import first wait for its part file, so that the signal lands while the
// output is being written. This text stands in for an existing database; it is not a valid one, so
// it can only survive by being left alone.
const std::string kEarlier = "an earlier dictionary, byte for byte";

// The command runs inside cwd, so tests can pass bare file names and expect the same short names
// in its messages.
ProcessResult Import(const TempDir& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), {QUILLIX_BIN, "import"});
  return quillix::testing::RunProcess(args, cwd.path());
}

TEST(ImportCommand, SummaryOnStdoutNothingElse) {
  TempDir cwd;
  // The third line has an empty headword: it is counted as skipped and does not fail the import.
  cwd.Write("w.tsv", "apple\tfruit\nbanana\tyellow\n\tno headword\n");
  // A reader of the earlier file keeps reading it: the new one takes its name.
  cwd.Write("out.db", kEarlier);
  // Opened before the import, so the descriptor stays on the old file. Had the import rewritten
  // out.db in place, the read below would see the new bytes.
  const int old_fd = open(cwd.file("out.db").c_str(), O_RDONLY);
  const ProcessResult r = Import(cwd, {"--out", "out.db", "--force", "--group", "en-ko", "w.tsv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // no progress bar when standard error is no terminal
  EXPECT_THAT(r.out, ::testing::MatchesRegex(
                         "Imported 2 entries from 1 source \\(1 skipped\\) into out\\.db \\(group en-ko\\), "
                         "[0-9.]+ KiB\n"));
  char buf[64] = {};
  // The buffer is larger than the 36 bytes expected, so extra bytes would show in the count, and
  // its zero fill ends the string for the comparison.
  EXPECT_EQ(pread(old_fd, buf, sizeof buf, 0), static_cast<ssize_t>(kEarlier.size()));
  EXPECT_EQ(std::string(buf), kEarlier);
  close(old_fd);
  EXPECT_EQ(EntryNames(cwd.path()), (std::vector<std::string>{"out.db", "w.tsv"}));
  // A second process looks a word up, which shows that the file is a usable database under its
  // final name. The source name "w" matches w.tsv without its extension.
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

// n must not exceed the length of s: a larger one wraps the unsigned subtraction and gives s back
// whole.
std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, s.size() - n); }

std::vector<BadInput> BadInputs() {
  // The texts lie end to end: "a" has offset 0 and size 2, "b" offset 2 and size 3. The lambdas
  // that use this copy it, as they outlive the function.
  const StarDictFiles two = {.name = "d", .entries = {{"a", "xx"}, {"b", "yyy"}}};
  return {
      {"truncated index",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         // An index entry ends with its four-byte size, so cutting three bytes leaves entry 1
         // whole and breaks off inside the size of entry 2.
         d.Write("d.idx", Cut(testing::IdxBytes(two.entries, false), 3));
       },
       {"d.ifo"},
       "d.idx: entry 2 (\"b\"): the file ends inside the entry"},
      {"index cut at an entry",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         // The index stops cleanly between entries, so only the word count in d.ifo can show that
         // one is missing.
         d.Write("d.idx", testing::IdxBytes({two.entries[0]}, false));
       },
       {"d.ifo"},
       "d.idx: the index ends after entry 1, but d.ifo gives wordcount=2"},
      {"offset beyond the data",
       [=](const TempDir& d) {
         testing::WriteStarDict(d, two);
         // Entry "b" needs bytes 2 to 4, five bytes in all, and the file has four.
         d.Write("d.dict", "xxyy");
       },
       {"d.ifo"},
       "d.idx: entry 2 (\"b\"): offset 2 and size 3 reach beyond the 4 bytes of d.dict"},
      {"dictd text beyond the data",
       [](const TempDir& d) {
         testing::WriteDictd(
             d, {.name = "t", .short_name = "", .entries = {{"ok", "fine\n"}}, .dictzip = false});
         // dictd writes numbers in base 64 with A as 0 and B as 1, so "BA" is 64, more than the 57
         // bytes of text.
         d.Write("t.index", ReadFileText(d.file("t.index")) + "apple\tA\tBA\n");
       },
       {"t.index"},
       "t.index:3: \"apple\": offset 0 and length 64 reach beyond the 57 bytes of t.dict"},
      {"gzip error",
       [](const TempDir& d) {
         testing::WriteDictd(d, {.name = "t", .entries = {{"ok", "fine\n"}}});
         std::string dz = ReadFileText(d.file("t.dict.dz"));
         // The last eight bytes of a gzip file are the checksum and then the length, four bytes
         // each, so this is the checksum's last byte. The data still inflates, and only the final
         // comparison fails.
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
         // The length is 2 to the 40th. The expected message names the limit and not the end of
         // the data, so the limit has to be checked first.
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
         // This input is good by itself, so the refusal comes when part of the work is already
         // done.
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
       [](const TempDir& d) {
         d.Write("w.tsv", "apple\tfruit\n");
         // The two names differ but lead to one file, so comparing the paths as text would not
         // find the clash, and --force would permit the replacement.
         ASSERT_EQ(symlink("w.tsv", d.file("w.db").c_str()), 0);
       },
       {"--out", "w.db", "--force", "w.tsv"},
       "w.db is w.tsv, an input: choose another --out"},
      {"bad group",
       [](const TempDir& d) { d.Write("w.tsv", "apple\tfruit\n"); },
       {"--out", "out.db", "--force", "--group", "koen", "w.tsv"},
       "invalid --group \"koen\" (expected SOURCE-TARGET languages, as ko-en)"},
      {"no input",
       [](const TempDir&) {},
       {"--out", "out.db", "--force"},
       "import requires an input file (a StarDict .ifo, a dictd .index or a .tsv word list)"},
      {"no --out", [](const TempDir&) {}, {"w.tsv"}, "import requires --out FILE.db"},
      {"--out without .db",
       [](const TempDir& d) { d.Write("w.tsv", "apple\tfruit\n"); },
       {"--out", "mywords", "w.tsv"},
       "--out mywords does not end in .db: a folder given to --db opens only its .db files (name it "
       "mywords.db)"},
      {"--out in a folder that does not exist",
       [](const TempDir& d) { d.Write("w.tsv", "apple\tfruit\n"); },
       {"--out", "new/words.db", "w.tsv"},
       "--out new/words.db: no folder new (create it first)"},
      // What the inputs hold reaches the terminal neither raw nor at length.
      {"terminal controls in a file name",
       [](const TempDir& d) { d.Write("w\x1b]0;pwned\a.tsv", "apple fruit\n"); },
       {"w\x1b]0;pwned\a.tsv"},
       "w\uFFFD]0;pwned\uFFFD.tsv:1: no tab between the headword and the definition"},
      {"a terminal control as a StarDict type",
       [](const TempDir& d) {
         // The two bytes "xx" are too short for the four-byte size expected before this field's
         // data. The type byte must appear escaped in the message.
         testing::WriteStarDict(d, {.name = "d", .types = "\x1bm", .entries = {{"a", "xx"}}});
       },
       {"d.ifo"},
       "d.idx: entry 1 (\"a\"): the data ends inside the size of a field of type \"\\x1b\""},
      {"a huge headword of invalid bytes",
       [](const TempDir& d) { d.Write("w.tsv", std::string(100000, '\xff') + "\tdefinition\n"); },
       {"w.tsv"},
       "w.tsv:1: \"" +
           [] {
             // The message shows the first 64 bytes, each escaped, and then the full length. The
             // length check answers before the UTF-8 check, although these bytes would fail both.
             std::string s;
             for (int i = 0; i < 64; ++i) s += "\\xff";
             return s;
           }() +
           "\"... (100000 bytes): headword longer than 4096 bytes"},
  };
}

TEST(ImportCommand, BadInputIsRefusedAndTheEarlierFileStays) {
  for (const BadInput& c : BadInputs()) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    c.setup(cwd);
    cwd.Write("out.db", kEarlier);
    // Taken after the setup and the write of out.db, so any name that differs later comes from the
    // command.
    const std::vector<std::string> before = EntryNames(cwd.path());
    std::vector<std::string> args = c.args;
    // Cases without their own --out get one with --force, so they are refused for their input and
    // not for the existing file. The case "no --out" is recognised by its name, so renaming it
    // there means changing it here.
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
  // The limit is set in the test process, inherited by the child, and stays in force for later
  // tests in this process.
  setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action writes one
  TempDir words;
  // Long enough for the import to be still writing when the signal arrives.
  const std::string list = words.Write("big.tsv", quillix::testing::WordList(200000));
  for (const int sig : {SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir cwd, out;
    out.Write("out.db", kEarlier);
    quillix::testing::QuillixProcess run({"import", "--force", "--out", out.file("out.db"), list},
                                         cwd.path());
    ASSERT_TRUE(quillix::testing::WaitForPartFile(out.path()));
    run.Signal(sig);
    // Death by a signal is reported as 128 plus its number, as a shell does: 131 for SIGQUIT,
    // which is 3.
    EXPECT_EQ(run.Wait(10s), 128 + sig);
    EXPECT_EQ(run.Stdout(), "");
    // The part file must be gone too, unlike after SIGKILL in the test further down.
    EXPECT_EQ(EntryNames(out.path()), std::vector<std::string>{"out.db"});
    EXPECT_EQ(ReadFileText(out.file("out.db")), kEarlier);
  }
}

// A file size limit (ulimit -f) fails the write: an error line, and no
// part file left.
TEST(ImportCommand, FileSizeLimitEndsWithAnErrorLine) {
  TempDir cwd;
  cwd.Write("w.tsv", quillix::testing::WordList(20000));
  // The argument after the script becomes $0, so the path needs no quoting inside it. With exec
  // the status is the command's own, and the limit applies to this child alone.
  const ProcessResult r = quillix::testing::RunProcess(
      {"/bin/sh", "-c", "ulimit -f 256 && exec \"$0\" import --group en-en --out out.db w.tsv", QUILLIX_BIN},
      cwd.path());
  // Passing the limit raises SIGXFSZ, whose default action kills the process; status 1 shows that
  // the failed write was reported instead.
  EXPECT_EQ(r.status, 1);
  // Shells differ in the unit of ulimit -f, so the pattern leaves the number open.
  EXPECT_THAT(r.err, ::testing::MatchesRegex("error: write out\\.db: .*\\(files are limited to [0-9.]+ KiB, "
                                             "ulimit -f\\)\n"));
  EXPECT_EQ(EntryNames(cwd.path()), std::vector<std::string>{"w.tsv"});
}

// The part file of a killed import goes with the next import into its
// folder; that of an import still running stays.
TEST(ImportCommand, PartFilesOfAKilledImportGoNotThoseOfARunningOne) {
  TempDir words, cwd, out;
  const std::string list = words.Write("big.tsv", quillix::testing::WordList(200000));
  words.Write("w.tsv", "apple\tfruit\n");
  quillix::testing::QuillixProcess running({"import", "--group", "en-en", "--out", out.file("big.db"), list},
                                           cwd.path());
  ASSERT_TRUE(quillix::testing::WaitForPartFile(out.path()));
  // The part file's name is read from the folder while it is the only entry, to be recognised in
  // the lists below.
  const std::vector<std::string> part = EntryNames(out.path());
  ASSERT_EQ(part.size(), 1u);
  const auto import_small = [&](const std::string& name) {
    return Import(cwd, {"--group", "en-en", "--out", out.file(name), words.file("w.tsv")}).status;
  };
  EXPECT_EQ(import_small("a.db"), 0);
  // The large import must still be running here; had it finished, big.db would stand in place of
  // the part file.
  EXPECT_EQ(EntryNames(out.path()), (std::vector<std::string>{part[0], "a.db"}));
  // SIGKILL cannot be caught, so the import has no chance to remove its own file. Waiting for its
  // end makes sure that the next import finds it dead.
  running.Signal(SIGKILL);
  EXPECT_EQ(running.Wait(10s), 128 + SIGKILL);
  EXPECT_EQ(EntryNames(out.path()), (std::vector<std::string>{part[0], "a.db"}));  // left behind
  EXPECT_EQ(import_small("b.db"), 0);
  EXPECT_EQ(EntryNames(out.path()), (std::vector<std::string>{"a.db", "b.db"}));
}

// The peak resident set of `argv` run to its end, in KiB.
long PeakRssKiB(const std::vector<std::string>& argv, const std::string& cwd) {
  // posix_spawn wants a null-terminated array of char pointers. They point into argv, which
  // outlives the call.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Changes directory in the child only; the test process stays where it is.
  posix_spawn_file_actions_addchdir_np(&files, cwd.c_str());
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // Returns an error number and does not set errno; any failure becomes -1 for the caller.
  const int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would give the largest of
  // all children so far and hide a smaller second run. An import that fails also gives -1, so its
  // low peak cannot pass for a good result.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// Memory does not grow with the input: once the buffers are full (about
// 100000 entries), twice the entries give the same peak (the bench
// measures it on 2 million).
TEST(ImportCommand, MemoryStaysFlatWhateverTheInputsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own memory grows with what the program allocates";
#endif
  TempDir cwd;
  cwd.Write("small.tsv", quillix::testing::WordList(100000));
  cwd.Write("large.tsv", quillix::testing::WordList(200000));
  const auto peak = [&](const std::string& list) {
    // Each list gets its own output, such as small.tsv.db, so neither run meets an existing file.
    return PeakRssKiB({QUILLIX_BIN, "import", "--group", "en-en", "--out", list + ".db", list}, cwd.path());
  };
  const long small = peak("small.tsv"), large = peak("large.tsv");
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  // Allows 8 MiB of growth for twice the entries. The bound of 64 MiB below catches a peak that is
  // flat but high, which the difference alone would let through.
  EXPECT_LT(large - small, 8 * 1024) << small << " KiB, then " << large << " KiB";
  EXPECT_LT(large, 64 * 1024);
}

}  // namespace
}  // namespace quillix::import
