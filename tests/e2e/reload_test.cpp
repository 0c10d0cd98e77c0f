// `quillix serve` opens its dictionaries again on a hang-up, under load:
// new files in, removed ones out, a replaced one read anew, a folder that
// does not open kept as it was, and no request failing or connection
// dropped on the way.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "support/http_client.h"
#include "support/quillix_process.h"

namespace quillix::e2e {
namespace {

using testing::DictionarySchema;
using testing::Fetch;
using testing::FreePort;
using testing::MakeDb;
using testing::TempDir;

// A dictionary of one entry, made beside the folder and renamed into it,
// as an installer would.
void PutDb(const TempDir& d, const std::string& name, const std::string& group, const std::string& headword,
           const std::string& definition) {
  const std::string staged = d.file(name + ".new");
  MakeDb(staged, std::string(DictionarySchema()) + "INSERT INTO entries VALUES (1, '" + group +
                     "', 'x', 'y', '" + headword + "', '" + headword + "', '" + definition +
                     "', 'src', 'CC', 1);\n" + "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');\n");
  std::filesystem::rename(staged, d.file("dicts/" + name));
}

std::string Groups(int port) { return Fetch(port, "/groups").body; }

// The instructions a new MCP client of /mcp is given.
std::string McpInstructions(int port) {
  const std::string body =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
      R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
  testing::HttpConnection c(port);
  c.Send(
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Accept: application/json, text/event-stream\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  const auto a = c.Read();
  if (a.status != 200) return "status " + std::to_string(a.status) + ": " + a.body;
  return nlohmann::json::parse(a.body).at("result").value("instructions", "");
}

// Polls `done` for a few seconds.
template <typename F>
bool Within(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(Reload, HangupOpensTheDictionariesAgainWhileRequestsGoOn) {
  TempDir d;
  std::filesystem::create_directory(d.file("dicts"));
  PutDb(d, "a.db", "ko-en", "사전", "dictionary");
  const int port = FreePort();
  testing::QuillixProcess server({"--db", d.file("dicts"), "serve", "--port", std::to_string(port)},
                                 d.path());
  ASSERT_TRUE(server.WaitHealthy(port));
  EXPECT_NE(McpInstructions(port).find("Groups (the headwords' language first): ko-en."), std::string::npos);

  // Clients on kept-alive connections for the whole test: every answer must
  // be a 200 from one generation of the dictionaries or the next.
  std::atomic<bool> stop = false;
  std::atomic<int> answered = 0, failed = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&] {
      testing::HttpConnection conn(port);
      for (int i = 0; i < 100000 && !stop; ++i) {
        if (!conn.Send("GET /exact?group=ko-en&term=%EC%82%AC%EC%A0%84 HTTP/1.1\r\nHost: x\r\n\r\n")) {
          ++failed;
          return;
        }
        const auto a = conn.Read();
        const bool ok = a.status == 200 && (a.body.find("\"dictionary\"") != std::string::npos ||
                                            a.body.find("\"lexicon\"") != std::string::npos);
        ++(ok ? answered : failed);
        if (!ok) return;
      }
    });
  }

  // A file replaced and one added.
  PutDb(d, "a.db", "ko-en", "사전", "lexicon");
  PutDb(d, "b.db", "en-ko", "dict", "사전");
  server.Signal(SIGHUP);
  EXPECT_TRUE(Within([&] {
    return Groups(port) == R"({"groups":["en-ko","ko-en"]})"
                           "\n";
  })) << Groups(port);
  EXPECT_NE(Fetch(port, "/exact?group=ko-en&term=%EC%82%AC%EC%A0%84").body.find("\"lexicon\""),
            std::string::npos);

  // A file that is no dictionary: the reload fails, says why, and the
  // dictionaries opened before go on answering.
  MakeDb(d.file("dicts/junk.db"), "CREATE TABLE unrelated (x);");
  server.Signal(SIGHUP);
  EXPECT_TRUE(Within([&] { return server.Stderr().find("reload failed") != std::string::npos; }));
  EXPECT_EQ(
      server.Stderr(),
      "quillix: reload failed, still serving the dictionaries opened before: query groups: no such table: "
      "entries\n");
  EXPECT_EQ(Groups(port), R"({"groups":["en-ko","ko-en"]})"
                          "\n");

  // Files removed.
  std::filesystem::remove(d.file("dicts/junk.db"));
  std::filesystem::remove(d.file("dicts/b.db"));
  server.Signal(SIGHUP);
  EXPECT_TRUE(Within([&] {
    return Groups(port) == R"({"groups":["ko-en"]})"
                           "\n";
  })) << Groups(port);

  EXPECT_TRUE(Within([&] { return server.Stdout().ends_with("1 database file\n"); }));
  stop = true;
  for (auto& t : clients) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(answered, 0);
  EXPECT_EQ(server.Stdout(), "quillix REST API listening on http://127.0.0.1:" + std::to_string(port) +
                                 "\n"
                                 "quillix REST API reloaded the dictionaries: 2 database files\n"
                                 "quillix REST API reloaded the dictionaries: 1 database file\n");

  // A termination signal still stops it.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 1);
}

}  // namespace
}  // namespace quillix::e2e
