// The download command against a hostile release server: each row is the
// input as a server sent it, what the command must do (exit status, error
// line, time bound) and the files on disk afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "module_fixture.h"
#include "support/process.h"
#include "zip_writer.h"

namespace quillix::download {
namespace {

using namespace std::chrono_literals;
using testing::BuildZip;
using testing::FilesIn;
using testing::ModuleTest;
using testing::TempDir;
using testing::ZipItem;
using FileMap = std::map<std::string, std::string>;

// Replaces each occurrence of `from`. The search goes on behind the inserted text, so a `to` that
// contains `from` does not loop. `from` must not be empty, as it would match at every position.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

const std::string kGood = BuildZip({{.name = "ko.db", .data = "ko database"}});
// Files that are in the folder before each run. Two of the assets bear these very names, so saving
// one would show as changed content.
const FileMap kBefore = {{".bashrc", "my shell"}, {"quillix-download.so", "my module"}};

// Twenty central entries over one 1 MiB record: twenty copies when unpacked.
std::string SharedRecordZip() {
  std::vector<ZipItem> items = {{.name = "a.db", .data = std::string(1 << 20, 's')}};
  for (int i = 1; i < 20; ++i) items.push_back({.name = "copy" + std::to_string(i) + ".db", .record_of = 0});
  return BuildZip(items);
}

// A document padded past the 4 MiB cap with text nobody reads.
std::string Padded(std::string_view key, std::string_view list) {
  // The padding is 5 MiB, past the cap of 4 MiB, and the key comes after it. The document is valid
  // JSON, so its size is the only reason to refuse it, and a reader that merely stopped at the cap
  // would never reach the list.
  return R"({"body": ")" + std::string(5 << 20, 'x') + R"(", ")" + std::string(key) + R"(": )" +
         std::string(list) + "}";
}

// One server with fixed content serves the whole suite, while each row runs the real program in a
// folder of its own.
class HostileServerTest : public ModuleTest {
 protected:
  static void SetUpTestSuite() {
    // This function hides the one in the base class and gtest calls only this one, so the base
    // setup has to be called here, before server() is used.
    ModuleTest::SetUpTestSuite();
    const auto& s = server();
    s.Put("files/good.zip", kGood);
    // The content is a good archive under each name, so these rows can fail only because of the
    // asset's name or digest.
    for (const char* name : {"rc", "so", "d63", "dhex", "dbare"})
      s.Put("files/" + std::string(name) + ".zip", kGood);
    s.Put("files/shared.zip", SharedRecordZip());
    s.Put("files/oversize.zip",
          BuildZip({{.name = "big.db", .data = std::string(4096, 'x'), .method = 8, .declared_size = 50}}));
    // Maps the short names given to --name to asset names, so "rc" leads to the asset ".bashrc".
    s.Put("files/metadata.json", R"({"dictionaries": [
      {"source_dict": "rc", "asset_name": ".bashrc"},
      {"source_dict": "so", "asset_name": "quillix-download.so"},
      {"source_dict": "good-dict", "asset_name": "good.zip", "word_count": 7}]})");
    const std::string hex(64, 'a');
    // The raw string is closed and reopened to insert 63 hex digits, one too few. The server fills
    // in {base} when it answers.
    s.Put("release.json", R"({"assets": [
      {"name": ".bashrc", "browser_download_url": "{base}/files/rc.zip"},
      {"name": "quillix-download.so", "browser_download_url": "{base}/files/so.zip"},
      {"name": "good.zip", "browser_download_url": "{base}/files/good.zip"},
      {"name": "shared.zip", "browser_download_url": "{base}/files/shared.zip"},
      {"name": "oversize.zip", "browser_download_url": "{base}/files/oversize.zip"},
      {"name": "d63.zip", "browser_download_url": "{base}/files/d63.zip", "digest": "sha256:)" +
                              hex.substr(1) + R"("},
      {"name": "dhex.zip", "browser_download_url": "{base}/files/dhex.zip", "digest": "sha256:not hex"},
      {"name": "dbare.zip", "browser_download_url": "{base}/files/dbare.zip", "digest": "sha256:"},
      {"name": "metadata.json", "browser_download_url": "{base}/files/metadata.json"}]})");
    // The address "u" is a mere filler, since the release is refused before an asset could be
    // fetched.
    s.Put("big-release.json", Padded("assets", R"([{"name": "good.zip", "browser_download_url": "u"}])"));
    s.Put("files/big-metadata.json",
          Padded("dictionaries", R"([{"source_dict": "good-dict", "asset_name": "good.zip"}])"));
    // Here the release itself is small and only its metadata is past the cap, which separates the
    // two limits.
    s.Put("big-metadata-release.json", R"({"assets": [
      {"name": "good.zip", "browser_download_url": "{base}/files/good.zip"},
      {"name": "metadata.json", "browser_download_url": "{base}/files/big-metadata.json"}]})");
  }

  struct Case {
    std::string name;
    std::vector<std::string> args;  // after "download"; {api} is the release
    int status;
    std::string err;  // the whole of standard error; "" for none
    FileMap files;    // the output folder afterwards (kBefore beforehand)
    // A piece of the request log that must be absent after the run. Empty means no check.
    std::string not_requested = "";
    testing::StdoutTo out = testing::StdoutTo::kCapture;
  };

  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    // The rows give no --out, so the program saves into its working folder, and that is why the
    // earlier files are put there.
    for (const auto& [name, content] : kBefore) cwd.Write(name, content);
    std::vector<std::string> argv = {QUILLIX_BIN, "download"};
    for (const auto& a : c.args) argv.push_back(Replace(a, "{api}", server().url("release.json")));
    const auto r = testing::RunProcess(argv, cwd.path(), {}, {.out = c.out, .time_limit = 30s});
    EXPECT_EQ(r.status, c.status);
    // The folder is created for each row, so its path is not known when the table is written and
    // {cwd} is filled in only now.
    EXPECT_EQ(r.err, Replace(Replace(c.err, "{cwd}", cwd.path()), "{base}", server().base()));
    // Compares the whole folder, so a partial file left behind fails the row too.
    EXPECT_EQ(FilesIn(cwd.path()), c.files);
    if (!c.not_requested.empty()) {
      // The server outlives the row, so a path checked here must not be fetched by another row.
      // This is why rc, so and the digest assets each have an address of their own instead of
      // sharing good.zip.
      EXPECT_EQ(server().RequestLog().find(c.not_requested), std::string::npos) << "the asset was requested";
    }
  }
};

TEST_F(HostileServerTest, AssetNamesDigestsAndArchives) {
  FileMap good = kBefore;
  good["good.zip"] = kGood;
  good["ko.db"] = "ko database";
  // The folder after a run that fails while unpacking: the archive was already saved under its
  // name and stays, but no database is added.
  const auto saved = [](const std::string& name, const std::string& content) {
    FileMap files = kBefore;
    files[name] = content;
    return files;
  };
  const std::string malformed = ": malformed digest ";
  // The name and digest rows must fail before the asset is requested, the archive rows only after
  // it is saved. A closed output pipe is no failure: the status is 0 and both files are there. A
  // release past the cap ends the command, with or without an announced length. Metadata past the
  // cap is only dropped, so "good-dict", which is known from the metadata alone, matches nothing
  // and the error offers "good".
  const std::vector<Case> cases = {
      {"asset named .bashrc",
       {"--release-api", "{api}", "--name", "rc"},
       1,
       "error: refusing asset \".bashrc\": an archive is saved only under a plain file name ending in "
       "\".zip\"\n",
       kBefore,
       "/files/rc.zip"},
      {"asset named like the download module",
       {"--release-api", "{api}", "--name", "so", "--extract=false"},
       1,
       "error: refusing asset \"quillix-download.so\": an archive is saved only under a plain file name "
       "ending "
       "in \".zip\"\n",
       kBefore,
       "/files/so.zip"},
      {"sha256 digest of 63 hex digits",
       {"--release-api", "{api}", "--name", "d63"},
       1,
       "error: asset \"d63.zip\"" + malformed + "\"sha256:" + std::string(63, 'a') +
           "\": sha256 takes 64 hex digits\n",
       kBefore,
       "/files/d63.zip"},
      {"sha256 digest that is not hex",
       {"--release-api", "{api}", "--name", "dhex"},
       1,
       "error: asset \"dhex.zip\"" + malformed + "\"sha256:not hex\": sha256 takes 64 hex digits\n",
       kBefore,
       "/files/dhex.zip"},
      {"bare sha256 digest",
       {"--release-api", "{api}", "--name", "dbare"},
       1,
       "error: asset \"dbare.zip\"" + malformed + "\"sha256:\": sha256 takes 64 hex digits\n",
       kBefore,
       "/files/dbare.zip"},
      {"entries sharing one record",
       {"--release-api", "{api}", "--name", "shared"},
       1,
       "error: read zip {cwd}/shared.zip: archive entries \"a.db\" and \"copy1.db\" overlap: their data "
       "share "
       "bytes\n",
       saved("shared.zip", SharedRecordZip())},
      {"entry larger than declared",
       {"--release-api", "{api}", "--name", "oversize"},
       1,
       "error: read big.db: the entry holds more than the 50 bytes its header declares\n",
       saved(
           "oversize.zip",
           BuildZip({{.name = "big.db", .data = std::string(4096, 'x'), .method = 8, .declared_size = 50}}))},
      {"reader of the output gone",
       {"--release-api", "{api}", "--name", "good"},
       0,
       "",
       good,
       "",
       testing::StdoutTo::kClosedPipe},
      {"release body past the cap",
       {"--release-api", server().url("big-release.json"), "--list"},
       1,
       "error: fetch latest release: Get \"{base}/big-release.json\": answer larger than 4 MiB\n",
       kBefore},
      {"release body past the cap, length not announced",
       {"--release-api", server().url("chunked/big-release.json"), "--list"},
       1,
       "error: fetch latest release: Get \"{base}/chunked/big-release.json\": answer larger than 4 MiB\n",
       kBefore},
      {"metadata past the cap is dropped like any unreadable metadata",
       {"--release-api", server().url("big-metadata-release.json"), "--name", "good-dict"},
       1,
       "error: no downloadable asset matches \"good-dict\"; the release offers \"good\"\n",
       kBefore},
  };
  // Run uses only EXPECT checks, so a failing row does not keep the later ones from running.
  for (const auto& c : cases) Run(c);
}

}  // namespace
}  // namespace quillix::download
