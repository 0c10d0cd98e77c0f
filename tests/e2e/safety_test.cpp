// What a dictionary file or the system around the program can do to it:
// control characters in the data, standard output that fails, database
// entries that are no files, another process's lock, read-only folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/e2e.h"
#include "support/dictionary.h"
#include "support/lock_holder.h"

namespace quillix::e2e {
namespace {

using namespace std::chrono_literals;
using testing::EntryNames;
using testing::LockHolder;
using testing::MakeDictionary;
using testing::MakeWal;
using testing::RunOptions;
using testing::StdoutTo;
using testing::TempDir;

// U+FFFD, the character the text modes are expected to print in place of each control character or
// stray byte.
const std::string kR = "\uFFFD";

// ---------------------------------------------------------------------------
// Control characters of a dictionary reach no terminal.

// The entry x sets the window title in its headword, clears the screen and
// writes the clipboard in its definition (raw and as references) and starts
// a CSI in its source; its duplicates carry a tab and SOH. A group id hides
// the text after it.
void PrepareEscapes(const TempDir& d) {
  // The lone \xC3 is a UTF-8 lead byte with nothing after it, so the headword also holds malformed
  // text. \xC2\x9B is one character, U+009B, the single-character form of ESC [. The literal is
  // split before "1m" because a hex escape takes every hex digit that follows and would swallow
  // the 1. The plain normalized form lets --term=x find the entry in spite of its headword.
  MakeDictionary(d.file("e.db"),
                 {{.headword = "x\x1b]0;pwned\x07\xC3",
                   .definition = "see\x1b[2J &#x1b;]52;c;aGk=&#7; <b>bold</b>",
                   .overlap = 2,
                   .source = "src\xC2\x9B"
                             "1m",
                   .normalized = "x"},
                  {.headword = "y", .definition = "why", .group = "evil\x1b[8m"}},
                 {{.normalized = "x", .source = "d1\t", .definition = "one&#27;"},
                  {.normalized = "x", .source = "d2", .definition = "two\x01"}});
}

TEST(Safety, ControlCharactersReachNoTerminal) {
  const std::vector<std::string> exact = {"--db={cwd}/e.db", "--group=ko-en", "exact", "--term=x"};
  // Copies the arguments and puts the mode in front, ahead of the subcommand; `exact` itself stays
  // unchanged for the next case.
  auto with = [&](std::string mode) {
    std::vector<std::string> args = exact;
    args.insert(args.begin(), "--output=" + mode);
    return args;
  };
  // One replacement for each offending item: ESC before "]0;", then BEL and the stray \xC3 at the
  // end, hence two in a row. The printable rest of the sequence stays as harmless text.
  const std::string headword = "x" + kR + "]0;pwned" + kR + kR;
  // The two bytes of U+009B count as one character and give one replacement, not two.
  const std::string source = "src" + kR + "1m";
  // References are decoded before the replacement: &#x1b; and &#7; end as U+FFFD just like the raw
  // ESC after "see". Replacing first would let a reference turn into a live control character
  // afterwards. The <b> tags are dropped.
  const std::string plain_def = "see" + kR + "[2J " + kR + "]52;c;aGk=" + kR + " bold";
  // The escape sequences around "bold" are the program's own, made from the <b> tag, and must
  // survive. Cleaning therefore has to touch the dictionary's text without stripping the styling
  // added to it.
  const std::string rich_def = "see" + kR + "[2J " + kR + "]52;c;aGk=" + kR + " \x1b[1;95mbold\x1b[0m";
  const std::string no_colour_def = "see" + kR + "[2J " + kR + "]52;c;aGk=" + kR + " bold";
  const std::string rule = "┌" + std::string("────────────────────────────────────────────────────────────");
  const std::string bottom =
      "└" + std::string("────────────────────────────────────────────────────────────");
  // The whole rich answer, with or without colour. The definition comes in ready-made because its
  // bold styling lies inside the text, out of reach of `c`.
  auto rich = [&](bool colour, const std::string& def) {
    // Each styled piece ends with its own reset, so no colour runs on into the dictionary text
    // printed after a label.
    auto c = [&](const std::string& seq, const std::string& text) {
      return colour ? seq + text + "\x1b[0m" : text;
    };
    return c("\x1b[1;36m", "🔎 검색 결과: 1건") + "\n\n" + c("\x1b[90m", rule) + "\n│ " +
           c("\x1b[1;35m", "📘 결과") + "\n│ " + c("\x1b[1;34m", "🧭 그룹:") + " ko-en\n│ " +
           c("\x1b[1;34m", "🔤 표제어:") + " " + headword + "\n│ " + c("\x1b[1;34m", "📚 출처:") + " " +
           source + "\n│ " + c("\x1b[1;34m", "🔁 중복수:") + " 2\n│ " + c("\x1b[1;34m", "📖 정의:") + "\n│ " +
           def + "\n│ " + c("\x1b[1;33m", "🧩 중복 원본:") + " 2\n│   " + c("\x1b[33m", "•") + " 1 " +
           c("\x1b[34m", "출처:") + " d1" + kR + "\n│      " + c("\x1b[34m", "정의:") + " one" + kR +
           "\n│   " + c("\x1b[33m", "•") + " 2 " + c("\x1b[34m", "출처:") + " d2\n│      " +
           c("\x1b[34m", "정의:") + " two" + kR + "\n" + c("\x1b[90m", bottom) + "\n";
  };
  // NO_COLOR counts only when it has a value: unset (nullopt) and empty both expect colour, "1"
  // and "yes" expect none. The exact cases ask for ko-en and so see entry x alone; the groups
  // cases are there for the hostile group id of entry y.
  const std::vector<Case> cases = {
      {"plain", with("plain"),
       "검색 결과: 1건\n\n그룹: ko-en\n표제어: " + headword + "\n출처: " + source + "\n중복수: 2\n정의:\n" +
           plain_def + "\n중복 원본: 2건\n  (1) 출처: d1" + kR + "\n      정의: one" + kR +
           "\n  (2) 출처: d2\n      정의: two" + kR + "\n"},
      {"md", with("md"),
       "# Search Results (1)\n\n## Result 1\n- Group: `ko-en`\n- Headword: `" + headword + "`\n- Source: `" +
           source + "`\n- Overlap: `2`\n\nDefinition:\n\n" + plain_def + "\n\nDuplicates (2):\n- 1. `d1" +
           kR + "`: one" + kR + "\n- 2. `d2`: two" + kR + "\n\n"},
      {"rich", with("rich"), rich(true, rich_def), "", 0, {{"NO_COLOR", std::nullopt}}},
      {"rich, NO_COLOR empty", with("rich"), rich(true, rich_def), "", 0, {{"NO_COLOR", ""}}},
      {"rich, NO_COLOR", with("rich"), rich(false, no_colour_def), "", 0, {{"NO_COLOR", "1"}}},
      // JSON and XML escape or replace the characters as before.
      {"json", with("json"),
       "{\n  \"results\": [\n    {\n      \"group\": \"ko-en\",\n"
       "      \"headword\": \"x\\u001b]0;pwned\\u0007\\ufffd\",\n"
       "      \"source_dict\": \"src\xC2\x9B"
       "1m\",\n      \"overlap_count\": 2,\n"
       "      \"definition\": \"see\\u001b[2J \\u001b]52;c;aGk=\\u0007 bold\",\n"
       "      \"duplicates\": [\n        {\n          \"source_dict\": \"d1\\t\",\n"
       "          \"definition\": \"one\\u001b\"\n        },\n        {\n"
       "          \"source_dict\": \"d2\",\n          \"definition\": \"two\\u0001\"\n        }\n"
       "      ]\n    }\n  ]\n}\n"},
      {"groups, plain", {"--db={cwd}/e.db", "--output=plain", "groups"}, "evil" + kR + "[8m\nko-en\n"},
      {"groups, md",
       {"--db={cwd}/e.db", "--output=md", "groups"},
       "# Dictionary Groups\n\n- `evil" + kR + "[8m`\n- `ko-en`\n"},
      {"groups, rich, NO_COLOR",
       {"--db={cwd}/e.db", "groups"},
       "📚 Dictionary Groups (2)\nevil" + kR + "[8m\nko-en\n",
       "",
       0,
       {{"NO_COLOR", "yes"}}},
  };
  RunCases(cases, PrepareEscapes);
}

// ---------------------------------------------------------------------------
// A failed write of the output is an error in every mode; a reader that
// went away ends the program quietly, as SIGPIPE does.

const testing::Row kAlpha{.headword = "a", .definition = "alpha", .source = "src"};

// The one-entry file that the write-failure, non-regular-file and lock tests all start from.
void PrepareSmall(const TempDir& d) { MakeDictionary(d.file("s.db"), {kAlpha}); }

TEST(Safety, FailedWritesAreReported) {
  // One text for every mode and command: five modes times two commands, and the usage text, make
  // eleven cases that expect it.
  const std::string full = "error: write /dev/stdout: no space left on device\n";
  std::vector<Case> cases;
  for (const char* mode : {"rich", "plain", "md", "json", "xml"}) {
    cases.push_back({std::string(mode) + " exact, full disk",
                     {"--db={cwd}/s.db", "--output", mode, "exact", "--term", "a"},
                     "",
                     full,
                     1,
                     {},
                     {.out = StdoutTo::kFullDisk}});
    // Listing groups prints a different kind of answer from a search, so its write errors are
    // checked in each mode as well.
    cases.push_back({std::string(mode) + " groups, full disk",
                     {"--db={cwd}/s.db", "--output", mode, "groups"},
                     "",
                     full,
                     1,
                     {},
                     {.out = StdoutTo::kFullDisk}});
  }
  const std::vector<std::string> exact = {"--db={cwd}/s.db", "--output=md", "exact", "--term=a"};
  // With no arguments the program prints its usage text, and losing that is an error too.
  cases.push_back({"usage, full disk", {}, "", full, 1, {}, {.out = StdoutTo::kFullDisk}});
  cases.push_back({"closed standard output",
                   exact,
                   "",
                   "error: write /dev/stdout: bad file descriptor\n",
                   1,
                   {},
                   {.out = StdoutTo::kClosed}});
  // 128 plus the signal number: SIGPIPE is 13 on Linux, so 141. Standard error must stay empty.
  cases.push_back({"closed pipe", exact, "", "", 128 + SIGPIPE, {}, {.out = StdoutTo::kClosedPipe}});
  // With SIGPIPE ignored the kernel does not end the process; write() fails with EPIPE instead.
  // The program has to notice that itself and still end with the same status and no message.
  cases.push_back({"closed pipe, SIGPIPE ignored",
                   exact,
                   "",
                   "",
                   128 + SIGPIPE,
                   {},
                   {.out = StdoutTo::kClosedPipeIgnoring}});
  RunCases(cases, PrepareSmall);
}

// ---------------------------------------------------------------------------
// Entries that are no regular files are refused at once, never waited on.

void PrepareNonRegular(const TempDir& d) {
  // Comes first because s.db is the source of the copies below.
  PrepareSmall(d);
  for (const char* dir : {"fifo", "journal", "dir"}) std::filesystem::create_directories(d.file(dir));
  // A good dictionary beside the FIFO: the folder has something to serve, and the error must still
  // name f.db.
  std::filesystem::copy_file(d.file("s.db"), d.file("fifo/a.db"));
  // Opening a FIFO for reading blocks until a writer appears, and none ever does here. A program
  // that simply opened it would hang.
  mkfifo(d.file("fifo/f.db").c_str(), 0644);
  // SQLite looks for a rollback journal under the database's name plus "-journal", so a regular
  // database can still lead it to a FIFO.
  std::filesystem::copy_file(d.file("s.db"), d.file("journal/a.db"));
  mkfifo(d.file("journal/a.db-journal").c_str(), 0644);  // SQLite would open it
  std::filesystem::create_directories(d.file("dir/x.db"));
}

TEST(Safety, NonRegularDatabaseFilesAreRefused) {
  // A backstop for a run stuck inside open(), where its own --timeout=1 may never be looked at.
  const RunOptions limit{.time_limit = 10s};
  // A FIFO gets the same message whether found in a folder or named directly. The journal case
  // names both the database and the offending file, and a directory has its own wording.
  const std::vector<Case> cases = {
      {"FIFO in the folder",
       {"--db={cwd}/fifo", "--timeout=1", "groups"},
       "",
       "error: open sqlite db ({cwd}/fifo/f.db): not a regular file\n",
       1,
       {},
       limit},
      {"FIFO named on the command line",
       {"--db={cwd}/fifo/f.db", "--timeout=1", "groups"},
       "",
       "error: open sqlite db ({cwd}/fifo/f.db): not a regular file\n",
       1,
       {},
       limit},
      {"FIFO as a journal",
       {"--db={cwd}/journal", "--timeout=1", "groups"},
       "",
       "error: open sqlite db ({cwd}/journal/a.db): {cwd}/journal/a.db-journal: not a regular file\n",
       1,
       {},
       limit},
      {"directory named x.db",
       {"--db={cwd}/dir", "groups"},
       "",
       "error: open sqlite db ({cwd}/dir/x.db): is a directory\n",
       1,
       {},
       limit},
  };
  RunCases(cases, PrepareNonRegular);
}

// ---------------------------------------------------------------------------
// A write lock of another process is waited for, within the deadline.

TEST(Safety, WriteLockIsWaitedForWithinTheDeadline) {
  TempDir dir;
  PrepareSmall(dir);
  // RunProcess takes the whole command line, so the program comes first here, unlike in the case
  // tables above.
  const std::vector<std::string> exact = {QUILLIX_BIN, "--db=" + dir.file("s.db"), "--output=plain", "exact",
                                          "--term=a"};
  // The first lock goes after 0.3 s, well inside the 20 s deadline, and the answer must be
  // complete. The second is held for 3 s against a deadline of 1 s, so the query gives up while
  // the lock is still there.
  const struct {
    std::string name;
    std::chrono::milliseconds hold;
    std::string timeout;
    std::string out, err;
    int status;
  } cases[] = {
      {"lock held shorter than the deadline", 300ms, "--timeout=20",
       "검색 결과: 1건\n\n그룹: ko-en\n표제어: a\n출처: src\n중복수: 1\n정의:\nalpha\n", "", 0},
      {"lock held past the deadline", 3s, "--timeout=1", "",
       "error: query entries: context deadline exceeded\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the program starts. Without the check that follows, a lock that failed would
    // let the first case pass with no waiting at all.
    LockHolder holder(dir.file("s.db"), c.hold);
    ASSERT_TRUE(holder.locked());
    std::vector<std::string> argv = exact;
    // After the program name and before the subcommand.
    argv.insert(argv.begin() + 1, c.timeout);
    // Shorter than the first case's 20 s deadline, so a wait that misses the release of the lock
    // is cut off here.
    const auto r = testing::RunProcess(argv, dir.path(), {}, {.time_limit = 15s});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// ---------------------------------------------------------------------------
// WAL-mode dictionaries in a folder the user cannot write.

TEST(Safety, WalDictionaryInReadOnlyFolder) {
  TempDir dir;
  // Entry b is not in the database as first made, which holds only a. Finding b later shows that
  // the log was read.
  const std::string logged = testing::InsertSql({{.headword = "b", .definition = "beta", .source = "src"}});
  for (const char* folder : {"clean", "logged", "logged-no-shm"}) {
    const std::string db = dir.file(std::string(folder) + "/w.db");
    MakeDictionary(db, {kAlpha});
    // Comparing with a std::string compares the text; two const char pointers would compare
    // addresses.
    MakeWal(db, folder == std::string("clean") ? "" : logged);
  }
  // Leaves a log that has content but no shared-memory index.
  std::filesystem::remove(dir.file("logged-no-shm/w.db-shm"));
  // Readable by anyone, writable by no one but root.
  chmod(dir.path().c_str(), 0755);
  for (const char* folder : {"clean", "logged", "logged-no-shm"}) {
    for (const std::string& f : EntryNames(dir.file(folder)))
      chmod(dir.file(std::string(folder) + "/" + f).c_str(), 0444);
    // Creating or deleting a file takes write permission on its folder, so without it SQLite
    // cannot add a -shm or -wal file.
    chmod(dir.file(folder).c_str(), 0555);
  }
  // Root passes over permission bits, so the program must run as another user. This bare run finds
  // out whether that works here at all.
  const auto probe = testing::RunProcess(testing::Unprivileged({}), dir.path());
  if (probe.status != 0) GTEST_SKIP() << "cannot run quillix as a user without write access: " << probe.err;

  const std::string plain_b = "검색 결과: 1건\n\n그룹: ko-en\n표제어: b\n출처: src\n중복수: 1\n정의:\nbeta\n";
  // The names left in the folder are part of each expectation: an answer that is right but leaves
  // or removes a side file still fails.
  const struct {
    std::string folder, term, out, err;
    int status;
    std::vector<std::string> files_after;
  } cases[] = {
      // No log content: opened immutable, nothing written.
      {"clean",
       "a",
       "검색 결과: 1건\n\n그룹: ko-en\n표제어: a\n출처: src\n중복수: 1\n정의:\nalpha\n",
       "",
       0,
       {"w.db"}},
      // Log content with its index: read, nothing written.
      {"logged", "b", plain_b, "", 0, {"w.db", "w.db-shm", "w.db-wal"}},
      // Log content without an index: SQLite needs to create one and cannot.
      {"logged-no-shm",
       "b",
       "",
       "error: query entries: unable to open database file\n",
       1,
       {"w.db", "w.db-wal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto r = testing::RunProcess(testing::Unprivileged({"--db=" + dir.file(c.folder), "--output=plain",
                                                              "--group=ko-en", "exact", "--term=" + c.term}),
                                       dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(EntryNames(dir.file(c.folder)), c.files_after);
  }
  // Deleting the files needs a writable folder again. The checks in the loop are EXPECT, not
  // ASSERT, so a mismatch does not return before this line.
  for (const char* folder : {"clean", "logged", "logged-no-shm"}) chmod(dir.file(folder).c_str(), 0755);
}

}  // namespace
}  // namespace quillix::e2e
