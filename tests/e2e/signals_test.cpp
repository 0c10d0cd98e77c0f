// An interrupt or a termination signal stops whatever command is running: a
// lookup waiting for a locked dictionary, a download from a server that
// went silent, an import, the REST server. Each ends with the
// cancellation's error line and exit status 1, and leaves no partial file
// beside the earlier files of its output folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/dictionary.h"
#include "support/fixture.h"
#include "support/http_client.h"
#include "support/lock_holder.h"
#include "support/process.h"
#include "support/quillix_process.h"
#include "support/release_server.h"

namespace quillix::e2e {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

TEST(Signals, StopTheCommandWithItsErrorLineAndLeaveNothing) {
  TempDir inputs;
  const std::string dict = inputs.file("dict.db");
  testing::MakeDictionary(dict, {{.headword = "사전", .definition = "dictionary"}});
  inputs.Write("big.tsv", testing::WordList(200000));
  testing::ReleaseServer release;
  release.Put("files/big.zip", std::string(1 << 20, 'z'));
  release.Put("release.json", R"({"tag_name": "v1", "assets": [
    {"name": "stall.zip", "browser_download_url": "{base}/stall/files/big.zip"}]})");

  enum Underway {
    kWaitingForTheLock,  // a lookup, with another process holding the dictionary's lock
    kPartFileWritten,
    kServing,
  };
  struct Row {
    const char* name;
    // "{in}": the inputs' folder, "{out}": the row's output folder,
    // "{api}": the release's URL, "{port}": a free port
    std::vector<std::string> args;
    std::vector<int> signals;  // sent one after another once the command is under way
    Underway underway;
  };
  const Row rows[] = {
      {"exact on a locked dictionary",
       {"--db={in}/dict.db", "--group=ko-en", "--timeout=60", "exact", "--term=사전"},
       {SIGINT},
       kWaitingForTheLock},
      {"exact on a locked dictionary, signalled twice",
       {"--db={in}/dict.db", "--group=ko-en", "--timeout=60", "exact", "--term=사전"},
       {SIGTERM, SIGTERM},
       kWaitingForTheLock},
      {"download from a server that went silent",
       {"download", "--release-api", "{api}", "--name", "stall", "--out", "{out}"},
       {SIGHUP},
       kPartFileWritten},
      {"import of a big word list",
       {"import", "--force", "--out", "{out}/out.db", "{in}/big.tsv"},
       {SIGINT},
       kPartFileWritten},
      {"serve", {"--db={in}/dict.db", "serve", "--port={port}"}, {SIGTERM}, kServing},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir cwd, out;
    out.Write("out.db", "earlier");
    out.Write("stall.zip", "earlier");
    const int port = testing::FreePort();
    std::vector<std::string> args;
    for (std::string a : r.args) {
      a = Replace(Replace(a, "{in}", inputs.path()), "{out}", out.path());
      args.push_back(
          Replace(Replace(a, "{api}", release.url("release.json")), "{port}", std::to_string(port)));
    }
    std::optional<testing::LockHolder> lock;
    if (r.underway == kWaitingForTheLock) {
      lock.emplace(dict, 60s);
      ASSERT_TRUE(lock->locked());
    }
    testing::QuillixProcess run(args, cwd.path());
    ASSERT_TRUE(run.WaitCatchingStopSignals());
    switch (r.underway) {
      case kWaitingForTheLock:
        std::this_thread::sleep_for(100ms);
        break;
      case kPartFileWritten:
        ASSERT_TRUE(testing::WaitForPartFile(out.path()));
        break;
      case kServing:
        ASSERT_TRUE(run.WaitHealthy(port)) << run.Stderr();
        break;
    }
    for (const int sig : r.signals) run.Signal(sig);
    EXPECT_EQ(run.Wait(5s), 1);
    EXPECT_EQ(run.Stderr(), "error: context canceled\n");
    EXPECT_EQ(testing::EntryNames(out.path()), (std::vector<std::string>{"out.db", "stall.zip"}));
    EXPECT_EQ(testing::ReadFileText(out.file("out.db")), "earlier");
    EXPECT_EQ(testing::ReadFileText(out.file("stall.zip")), "earlier");
  }
}

}  // namespace
}  // namespace quillix::e2e
