// The download command end to end: build/quillix against the local release
// server, checking standard output, the error line and the files on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/fetch.h"
#include "module_fixture.h"
#include "support/process.h"
#include "zip_writer.h"

namespace quillix::download {
namespace {

using testing::BuildZip;
using testing::FilesIn;
using testing::ModuleTest;
using testing::TempDir;
using FileMap = std::map<std::string, std::string>;

// The search resumes after the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty: it would match at every position and the loop would
// not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Each case runs the real program in a fresh directory against one release that the suite
// publishes once.
class CommandTest : public ModuleTest {
 protected:
  // The base set-up runs first, before server() and module() are used. The archive must exist
  // before its digest is computed, and the digest before the release text that quotes it.
  static void SetUpTestSuite() {
    ModuleTest::SetUpTestSuite();
    // The four entries cover what extraction must sort out: a directory, a deflated database in a
    // subdirectory, a database whose path climbs out with "..", and a file that is no database.
    // Only the two databases are expected on disk, under their bare names, and .DB counts as .db.
    archive_ = BuildZip({{.name = "dicts/", .external_attributes = 040755u << 16},
                         {.name = "dicts/ko-en.db", .data = "ko-en database", .method = 8},
                         {.name = "../en-ko.DB", .data = "en-ko database"},
                         {.name = "LICENSE", .data = "text"}});
    server().Put("files/ko-en.zip", archive_);
    server().Put("files/plain.zip", archive_);
    server().Put("files/page.html", "<html>rate limited</html>\n");
    // The second dictionary names no asset, so plain.zip is listed without a source_dict.
    server().Put("files/metadata.json", R"({"dictionaries": [
      {"source_dict": "lingoes-ko-en", "asset_name": "ko-en.zip", "direction": "ko→en", "word_count": 120000},
      {"source_dict": "plain-source"}]})");
    // The digest is taken over the same bytes the server hands out, so the entry for ko-en.zip
    // matches its download.
    void* s = module().sha256_new();
    module().sha256_update(s, archive_.data(), archive_.size());
    unsigned char d[32];
    module().sha256_final(s, d);
    sum_ = HexOf(d, 32);
    // Each asset isolates one outcome. bad.zip serves the good archive under a wrong digest, so
    // nothing but the digest check can reject it; page.zip lists no digest, so its HTML gets as
    // far as the zip reader. The {base} marks are not filled in here.
    const std::string release = R"({"tag_name": "v3", "assets": [
      {"name": "ko-en.zip", "browser_download_url": "{base}/files/ko-en.zip", "size": 321, "digest": "sha256:SUM"},
      {"name": "plain.zip", "browser_download_url": "{base}/redirect/2/files/plain.zip"},
      {"name": "bad.zip", "browser_download_url": "{base}/files/plain.zip", "digest": "sha256:ZERO"},
      {"name": "page.zip", "browser_download_url": "{base}/files/page.html"},
      {"name": "gone.zip", "browser_download_url": "{base}/status/404"},
      {"name": "dictionary_fts5.zip", "browser_download_url": "{base}/files/plain.zip"},
      {"name": "metadata.json", "browser_download_url": "{base}/files/metadata.json"}]})";
    server().Put("release.json", Replace(Replace(release, "ZERO", std::string(64, '0')), "SUM", sum_));
  }

  // One run of the program and everything it must leave behind. Arguments and both expected
  // outputs may hold {cwd} and {api}, which Run fills in.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string err;  // the whole of standard error
    FileMap files;    // every file of the working directory afterwards
    // Files put in place before the run, to show what is overwritten and what survives.
    FileMap before = {};
    std::string subdir = "";  // where `files` are looked for, below the working directory
  };

  // Outputs are compared whole, so an extra line on either stream fails the case.
  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    for (const auto& [name, content] : c.before) cwd.Write(name, content);
    std::vector<std::string> argv = {QUILLIX_BIN};
    for (const auto& a : c.args) argv.push_back(Expand(a, cwd.path()));
    const auto r = testing::RunProcess(argv, cwd.path(), {{"QUILLIX_DB_PATH", std::nullopt}});
    EXPECT_EQ(r.out, Expand(c.out, cwd.path()));
    EXPECT_EQ(r.err, Expand(c.err, cwd.path()));
    // A case needs no status of its own: expected error text means 1, none means 0.
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
    // The comparison takes in the whole directory, so a leftover partial download would fail the
    // case too.
    EXPECT_EQ(FilesIn(cwd.path() + c.subdir), c.files);
  }

  static std::string Expand(std::string s, const std::string& cwd) {
    s = Replace(std::move(s), "{cwd}", cwd);
    return Replace(std::move(s), "{api}", server().url("release.json"));
  }

  // Static because the static suite set-up fills them once and the tests then only read them.
  static inline std::string archive_;
  static inline std::string sum_;
};

TEST_F(CommandTest, ListsAndDownloads) {
  // The release has seven assets; metadata.json and the FTS5 archive are not offered. The rest are
  // sorted by name, unlike in the release, and gone.zip is listed although its download answers
  // 404.
  const std::string listing =
      "Downloadable dictionaries (5)\n"
      "- bad.zip\n"
      "- gone.zip\n"
      "- ko-en.zip | source_dict=lingoes-ko-en | ko→en | word_count=120000\n"
      "- page.zip\n"
      "- plain.zip\n";
  const FileMap extracted = {{"ko-en.db", "ko-en database"}, {"en-ko.DB", "en-ko database"}};
  // The archive stays beside the databases extracted from it.
  FileMap with_archive = extracted;
  with_archive["ko-en.zip"] = archive_;
  FileMap plain_extracted = extracted;
  plain_extracted["plain.zip"] = archive_;
  // In the JSON case the listing comes first and the download report follows on the same stream, "
  // KO-EN " is matched after trimming and case folding, and the old ko-en.db is replaced. The size
  // 321 is the release's figure, not the archive's length. A separate "false" after --extract is
  // not its value, so that case still extracts, unlike --extract=false.
  const std::vector<Case> cases = {
      {"list", {"download", "--release-api", "{api}", "--list"}, listing, "", {}},
      {"list json then download",
       {"--output", "json", "download", "-release-api={api}", "--list", "--name", " KO-EN "},
       "{\n  \"dictionaries\": [\n    {\n      \"asset\": \"bad.zip\"\n    },\n    {\n      \"asset\": "
       "\"gone.zip\"\n    },\n    {\n      \"asset\": \"ko-en.zip\",\n      \"source_dict\": "
       "\"lingoes-ko-en\",\n"
       "      \"direction\": \"ko→en\",\n      \"word_count\": 120000,\n      \"size_bytes\": 321\n    },\n  "
       "  {\n"
       "      \"asset\": \"page.zip\"\n    },\n    {\n      \"asset\": \"plain.zip\"\n    }\n  ]\n}\n"
       "Downloading ko-en.zip\n  source_dict: lingoes-ko-en\n  direction: ko→en\n  word_count: 120000\n"
       "  to: {cwd}/ko-en.zip\nSaved: {cwd}/ko-en.zip\nExtracted 2 .db file(s) into {cwd}\n",
       "",
       with_archive,
       {{"ko-en.db", "old"}}},
      {"by source_dict into new directories",
       {"download", "--release-api", "{api}", "--name", "LINGOES-ko-en", "--out", " new/./deep/../dir/ "},
       "Downloading ko-en.zip\n  source_dict: lingoes-ko-en\n  direction: ko→en\n  word_count: 120000\n"
       "  to: {cwd}/new/dir/ko-en.zip\nSaved: {cwd}/new/dir/ko-en.zip\nExtracted 2 .db file(s) into "
       "{cwd}/new/dir\n",
       "",
       with_archive,
       {},
       "/new/dir"},
      {"no extraction",
       {"download", "--release-api", "{api}", "--name", "plain", "--extract=false"},
       "Downloading plain.zip\n  to: {cwd}/plain.zip\nSaved: {cwd}/plain.zip\n",
       "",
       {{"plain.zip", archive_}}},
      {"a bare false ends the options",
       {"download", "--release-api", "{api}", "--name", "plain", "--extract", "false"},
       "Downloading plain.zip\n  to: {cwd}/plain.zip\nSaved: {cwd}/plain.zip\nExtracted 2 .db file(s) into "
       "{cwd}\n",
       "",
       plain_extracted},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(CommandTest, FailuresReportAndKeepEarlierFiles) {
  // Earlier files under the names about to be downloaded, so a failed run that touched its target
  // would show.
  const FileMap old = {{"gone.zip", "old"}, {"bad.zip", "old"}, {"page.zip", "old"}};
  // The stage of the failure decides what is left. After a 404 or a digest mismatch the old file
  // is still there. page.zip is replaced, because the download itself succeeds and is saved before
  // the archive is opened. When --out runs through a file, the directory step fails before
  // anything is announced.
  const std::vector<Case> cases = {
      {"no name",
       {"download", "--release-api", "{api}"},
       "",
       "error: download requires --name (or use --list to browse available dictionaries)\n",
       {}},
      {"blank endpoint",
       {"download", "--release-api", " \t", "--list"},
       "",
       "error: release API URL is empty\n",
       {}},
      {"GitHub error answer",
       {"download", "--release-api", server().url("status/403"), "--list"},
       "",
       "error: fetch latest release: request failed (403): {\n  \"message\": \"API rate limit "
       "exceeded\"\n}\n",
       {}},
      {"nothing matches",
       {"download", "--release-api", "{api}", "--name", "dictionary_fts5"},
       "",
       "error: no downloadable asset matches \"dictionary_fts5\"; the release offers \"bad\", \"gone\", "
       "\"ko-en\" (source_dict \"lingoes-ko-en\"), \"page\", \"plain\"\n",
       {}},
      {"404 download",
       {"download", "--release-api", "{api}", "--name", "gone"},
       "Downloading gone.zip\n  to: {cwd}/gone.zip\n",
       "error: download failed (404): no such thing\n",
       old,
       old},
      {"digest mismatch",
       {"download", "--release-api", "{api}", "--name", "bad"},
       "Downloading bad.zip\n  to: {cwd}/bad.zip\n",
       "error: digest mismatch for {cwd}/bad.zip: the release lists sha256:" + std::string(64, '0') +
           ", the download has sha256:" + sum_ + "\n",
       old,
       old},
      {"not a zip",
       {"download", "--release-api", "{api}", "--name", "page"},
       "Downloading page.zip\n  to: {cwd}/page.zip\nSaved: {cwd}/page.zip\n",
       "error: open zip {cwd}/page.zip: Not a zip archive\n",
       {{"gone.zip", "old"}, {"bad.zip", "old"}, {"page.zip", "<html>rate limited</html>\n"}},
       old},
      {"out is a file",
       {"download", "--release-api", "{api}", "--name", "plain", "--out", "gone.zip/x"},
       "",
       "error: mkdir {cwd}/gone.zip: file exists\n",
       old,
       old},
  };
  for (const auto& c : cases) Run(c);
}

TEST_F(CommandTest, ModuleStaysOutOfStartUpAndIsMissedClearly) {
  // ldd names the libraries the program is linked to at start-up; the download libraries must not
  // be among them.
  const auto ldd = testing::RunProcess({"/usr/bin/ldd", QUILLIX_BIN}, ".");
  EXPECT_EQ(ldd.out.find("curl"), std::string::npos) << ldd.out;
  EXPECT_EQ(ldd.out.find("libzip"), std::string::npos) << ldd.out;
  EXPECT_EQ(ldd.out.find("crypto"), std::string::npos) << ldd.out;

  // The program is copied alone into an empty directory, so no module lies beside it.
  TempDir alone;
  std::filesystem::copy_file(QUILLIX_BIN, alone.file("quillix"));
  std::filesystem::permissions(alone.file("quillix"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // These arguments do not pass through Expand, so {api} stays literal. The missing module is
  // reported before the endpoint matters.
  const auto r = testing::RunProcess({alone.file("quillix"), "download", "--release-api", "{api}", "--list"},
                                     alone.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Only the start of the message is fixed: the program's own directory is searched first, and the
  // second place begins with the same directory. The rest of that path is left open.
  const std::string want =
      "error: download support is not installed: quillix-download.so not found (looked for " + alone.path() +
      "/quillix-download.so, " + alone.path() + "/";
  EXPECT_TRUE(r.err.starts_with(want)) << r.err;
}

}  // namespace
}  // namespace quillix::download
