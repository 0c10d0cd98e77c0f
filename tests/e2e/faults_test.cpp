// Dictionary files that break, vanish, change or stay locked while the
// console, `serve` and `mcp` read them: every front end answers with a clear
// error within the deadline or goes on serving what it opened, the servers
// stay up and recover once the file is whole again, and nothing is written
// to a dictionary file or its folder.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "e2e/mcp_process.h"
#include "support/http_client.h"
#include "support/lock_holder.h"
#include "support/quillix_process.h"

namespace quillix::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::MakeDictionary;
using testing::TempDir;

// ---------------------------------------------------------------------------
// What a front end answered: "headword:definition" of each result, comma
// separated, or the store's error without the front end's wrapping.

Answer Results(const json& results) {
  std::string text;
  for (const json& r : results) {
    if (!text.empty()) text += ",";
    text += r.value("headword", "?") + ":" + r.value("definition", "?");
  }
  return {true, text};
}

Answer ConsoleExact(const std::string& db, const std::string& cwd, const std::string& term) {
  const auto r = testing::RunProcess(
      {QUILLIX_BIN, "--db=" + db, "--group=ko-en", "--output=json", "--timeout=5", "exact", "--term=" + term},
      cwd, {{"QUILLIX_DB_PATH", std::nullopt}, {"QUILLIX_CONFIG", std::nullopt}}, {.time_limit = 15s});
  if (r.status == 0) return Results(json::parse(r.out, nullptr, false).value("results", json::array()));
  std::string err = r.err;
  if (err.starts_with("error: ")) err.erase(0, 7);
  if (err.ends_with('\n')) err.pop_back();
  return {false, err};
}

Answer ServeAnswer(const testing::HttpAnswer& a) {
  const json body = json::parse(a.body, nullptr, false);
  if (a.status == 200) return Results(body.value("results", json::array()));
  return {false, a.status == 500 ? body.value("error", a.body) : "status " + std::to_string(a.status)};
}

std::string McpCall(int id, const std::string& tool, const json& args) {
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "tools/call"},
              {"params", {{"name", tool}, {"arguments", args}}}}
      .dump();
}

// The answer to a call; `prefix` is the tool's wrapping of a failure.
Answer McpAnswer(const std::optional<std::string>& line, const std::string& prefix) {
  if (!line) return {false, "no answer"};
  const json m = json::parse(*line, nullptr, false);
  const json result = m.value("result", json::object());
  if (!result.value("isError", false))
    return Results(result["structuredContent"].value("results", json::array()));
  std::string text = result["content"][0].value("text", "");
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  return {false, text};
}

// ---------------------------------------------------------------------------
// The dictionary folder and what "nothing written" compares.

struct FileState {
  std::uintmax_t size;
  std::int64_t mtime_ns;
  unsigned mode;
  std::string content;
  bool operator==(const FileState&) const = default;
};

// Every entry of the folder with its size, modification time, mode and bytes.
std::map<std::string, FileState> Snapshot(const std::string& dir) {
  std::map<std::string, FileState> files;
  for (const std::string& name : testing::EntryNames(dir)) {
    struct stat st;
    const std::string path = dir + "/" + name;
    if (lstat(path.c_str(), &st) != 0) continue;
    files[name] = {static_cast<std::uintmax_t>(st.st_size),
                   st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, st.st_mode,
                   testing::ReadFileText(path)};
  }
  return files;
}

// Writes `bytes` over the file at `offset`, in place (same inode).
void Overwrite(const std::string& path, std::size_t offset, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, static_cast<long>(offset), SEEK_SET);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Puts `content` in place of the file's bytes, keeping its inode.
void RewriteInPlace(const std::string& path, const std::string& content) {
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  Overwrite(path, 0, content);
}

// A writer that changes the database at `path` and dies before it commits:
// the rollback journal it leaves is hot, and only a writer may replay it.
void CrashWriter(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
    // A one-page cache makes the change reach the file before the commit.
    sqlite3_exec(
        db,
        "PRAGMA cache_size=1; BEGIN; UPDATE entries SET definition_text = 'changed'; "
        "INSERT INTO entries WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "SELECT NULL, 'ko-en', 'ko', 'en', 'z' || i, 'z' || i, hex(zeroblob(300)), 'src', 'CC', 1 FROM n;",
        nullptr, nullptr, nullptr);
    _exit(0);  // no commit, no close
  }
  ASSERT_GT(pid, 0);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
}

// A dictionary made beside `path` and renamed over it, as an updater would.
void ReplaceByRename(const std::string& path, const std::vector<testing::Row>& rows) {
  MakeDictionary(path + ".new", rows);
  std::filesystem::rename(path + ".new", path);
}

// The three front ends over one dictionary folder: the console opens it anew
// for every question, the servers opened it once at the start.
class Fronts {
 public:
  explicit Fronts(const TempDir& dir) : dir_(dir), port_(testing::FreePort()) {
    serve_ = std::make_unique<testing::QuillixProcess>(
        std::vector<std::string>{"--db=" + db(), "--group=ko-en", "serve", "--port=" + std::to_string(port_)},
        dir.path());
    // The tool `groups` has no timeout of its own: it takes the default.
    mcp_ = std::make_unique<McpProcess>(
        std::vector<std::string>{"--db=" + db(), "--group=ko-en", "--timeout=3", "mcp"}, dir.path());
  }
  bool Started() const { return serve_->WaitHealthy(port_); }
  std::string db() const { return dir_.file("dict"); }
  int port() const { return port_; }
  McpProcess& mcp() { return *mcp_; }

  Answer Console(const std::string& term) const { return ConsoleExact(db(), dir_.path(), term); }
  Answer Serve(const std::string& term) const {
    return ServeAnswer(testing::Fetch(port_, "/exact?term=" + term + "&timeout=5"));
  }
  Answer Mcp(const std::string& term) {
    const int id = ++mcp_id_;
    if (!mcp_->Send(McpCall(id, "exact", {{"term", term}, {"timeout", 5}}))) return {false, "mcp gone"};
    return McpAnswer(mcp_->ReadLine(15s), "exact query failed: ");
  }
  // Both servers still answer.
  void ExpectUp() {
    EXPECT_EQ(testing::Fetch(port_, "/healthz").status, 200);
    EXPECT_TRUE(mcp_->Send(R"({"jsonrpc":"2.0","id":"up","method":"ping"})"));
    EXPECT_EQ(mcp_->ReadLine(), R"({"id":"up","jsonrpc":"2.0","result":{}})");
  }

 private:
  const TempDir& dir_;
  int port_;
  int mcp_id_ = 0;
  std::unique_ptr<testing::QuillixProcess> serve_;
  std::unique_ptr<McpProcess> mcp_;
};

const testing::Row kA{.headword = "a", .definition = "alpha", .source = "src"};
const testing::Row kB{.headword = "b", .definition = "beta", .source = "src"};

TEST(Faults, BrokenChangedAndVanishingFiles) {
  TempDir dir;
  MakeDictionary(dir.file("dict/a.db"), {kA});
  MakeDictionary(dir.file("dict/b.db"), {kB});
  const std::string a = dir.file("dict/a.db");
  const std::string good = testing::ReadFileText(a);
  Fronts fronts(dir);
  ASSERT_TRUE(fronts.Started());
  const Answer alpha{true, "a:alpha"};
  ASSERT_EQ(fronts.Serve("a"), alpha);
  ASSERT_EQ(fronts.Mcp("a"), alpha);

  const Answer malformed{false, "query entries: database disk image is malformed"};
  const Answer not_db{false, "query entries: file is not a database"};
  const Answer no_table{false, "query entries: no such table: entries"};
  // SQLite's words for a journal that a reader may not replay.
  const Answer read_only{false, "query entries: attempt to write a readonly database"};
  const Answer none{true, ""}, renewed{true, "a:renewed"}, gamma{true, "c:gamma"}, beta{true, "b:beta"};
  struct Fault {
    std::string name;
    std::function<void()> apply;
    std::string term;
    Answer fresh;    // the console, which opens the folder after the fault
    Answer running;  // the servers, which opened it before
    bool restore;    // put the good bytes back in place afterwards
  };
  const std::vector<Fault> faults = {
      // Changed in place: the servers read the same file and see the damage.
      {"header overwritten", [&] { Overwrite(a, 0, std::string(100, 'x')); }, "a", not_db, not_db, true},
      {"truncated to one page", [&] { ASSERT_EQ(truncate(a.c_str(), 4096), 0); }, "a", malformed, malformed,
       true},
      {"truncated to nothing", [&] { ASSERT_EQ(truncate(a.c_str(), 0), 0); }, "a", no_table, no_table, true},
      // The header and so the change counter stay: the servers answer from
      // the pages they hold.
      {"pages overwritten", [&] { Overwrite(a, 4096, std::string(good.size() - 4096, '\xff')); }, "a",
       malformed, alpha, true},
      {"hot journal of a crashed writer", [&] { CrashWriter(a); }, "a", read_only, read_only, true},
      // Replaced or removed: the servers keep the file they opened.
      {"file replaced by rename",
       [&] { ReplaceByRename(a, {{.headword = "a", .definition = "renewed", .source = "src"}}); }, "a",
       renewed, alpha, false},
      {"file removed", [&] { std::filesystem::remove(a); }, "a", none, alpha, false},
      {"folder gains a file",
       [&] {
         MakeDictionary(dir.file("dict/c.db"), {{.headword = "c", .definition = "gamma", .source = "src"}});
       },
       "c", gamma, none, false},
      {"folder loses a file", [&] { std::filesystem::remove(dir.file("dict/b.db")); }, "b", none, beta,
       false},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    f.apply();
    const auto before = Snapshot(fronts.db());
    EXPECT_EQ(fronts.Console(f.term), f.fresh);
    EXPECT_EQ(fronts.Serve(f.term), f.running);
    EXPECT_EQ(fronts.Mcp(f.term), f.running);
    fronts.ExpectUp();
    EXPECT_EQ(Snapshot(fronts.db()), before) << "a front end wrote to the dictionary folder";
    if (!f.restore) continue;
    std::filesystem::remove(a + "-journal");
    RewriteInPlace(a, good);
    EXPECT_EQ(fronts.Serve("a"), alpha) << "after the file was restored";
    EXPECT_EQ(fronts.Mcp("a"), alpha) << "after the file was restored";
  }
}

// ---------------------------------------------------------------------------
// A file locked by another process: more requests than the servers have
// workers all wait for it, and each ends at its own deadline, counted from
// its arrival, with the deadline's error; the servers then serve again.

// One test per server, so that the two can wait side by side.
class LockedFile : public ::testing::TestWithParam<std::string> {};

TEST_P(LockedFile, EachAnswersWithinItsDeadline) {
  TempDir dir;
  MakeDictionary(dir.file("dict/a.db"), {kA});
  MakeDictionary(dir.file("dict/b.db"), {kB});
  Fronts fronts(dir);
  ASSERT_TRUE(fronts.Started());
  testing::LockHolder holder(dir.file("dict/a.db"), 30s);
  ASSERT_TRUE(holder.locked());
  const auto before = Snapshot(fronts.db());

  // First calls that wait 3 s, more of them than the servers start workers
  // for, then calls that wait 1 s: each must end at its own deadline, not
  // when a worker comes free. The slack covers a loaded machine, not a
  // second spent queued.
  constexpr auto kSlack = 900ms;
  constexpr std::size_t kLong = 8;
  const std::string exceeded = "context deadline exceeded";
  struct Asked {
    std::string target;  // REST target; its path is the MCP tool
    int timeout;
    Answer want;
  };
  std::vector<Asked> asked(kLong, {"groups?", 3, {false, "query groups: " + exceeded}});
  for (int i = 0; i < 8; ++i) {
    asked.push_back({"exact?term=a", 1, {false, "query entries: " + exceeded}});
    asked.push_back({"prefix?term=b", 1, {false, "query entries: " + exceeded}});
  }
  auto pause_after_long = [&](std::size_t i) {
    if (i == kLong) std::this_thread::sleep_for(200ms);
  };
  if (GetParam() == "serve") {
    // Connected first, so that only the answers are timed.
    std::vector<std::unique_ptr<testing::HttpConnection>> conns;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      conns.push_back(std::make_unique<testing::HttpConnection>(fronts.port()));
      ASSERT_TRUE(conns.back()->connected());
    }
    std::vector<std::thread> threads;
    std::vector<Answer> got(asked.size());
    std::vector<std::chrono::milliseconds> took(asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      pause_after_long(i);
      threads.emplace_back([&, i] {
        const auto start = std::chrono::steady_clock::now();
        conns[i]->Send("GET /" + asked[i].target + "&timeout=" + std::to_string(asked[i].timeout) +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        got[i] = ServeAnswer(conns[i]->Read());
        took[i] =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(got[i], asked[i].want) << asked[i].target;
      EXPECT_LT(took[i], std::chrono::seconds(asked[i].timeout) + kSlack) << asked[i].target << " #" << i;
    }
  } else {
    std::vector<std::chrono::steady_clock::time_point> sent(asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      pause_after_long(i);
      const std::string& t = asked[i].target;
      const std::string tool = t.substr(0, t.find('?'));
      json args = {{"timeout", asked[i].timeout}};
      if (tool != "groups") args["term"] = t.substr(t.find('=') + 1);
      sent[i] = std::chrono::steady_clock::now();
      ASSERT_TRUE(fronts.mcp().Send(McpCall(static_cast<int>(i), tool, args)));
    }
    for (std::size_t n = 0; n < asked.size(); ++n) {
      const auto line = fronts.mcp().ReadLine(15s);
      ASSERT_TRUE(line);
      const auto now = std::chrono::steady_clock::now();
      const std::size_t i = json::parse(*line).value("id", 0);
      const std::string tool = asked[i].target.substr(0, asked[i].target.find('?'));
      const std::string prefix = tool == "groups" ? "failed to list groups: " : tool + " query failed: ";
      EXPECT_EQ(McpAnswer(line, prefix), asked[i].want) << asked[i].target;
      EXPECT_LT(now - sent[i], std::chrono::seconds(asked[i].timeout) + kSlack)
          << asked[i].target << " #" << i;
    }
  }
  fronts.ExpectUp();
  EXPECT_EQ(Snapshot(fronts.db()), before) << "a front end wrote to the dictionary folder";

  holder.Release();
  EXPECT_EQ(fronts.Serve("a"), (Answer{true, "a:alpha"}));
  EXPECT_EQ(fronts.Mcp("a"), (Answer{true, "a:alpha"}));
  EXPECT_EQ(testing::Fetch(fronts.port(), "/groups").body, "{\"groups\":[\"ko-en\"]}\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, LockedFile, ::testing::Values("serve", "mcp"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quillix::e2e
