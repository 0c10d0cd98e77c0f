// `quillix mcp` as a process facing a client that misbehaves: one that stops
// reading its answers and then signals the server, one that sends a line
// without end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/mcp_process.h"
#include "support/dictionary.h"
#include "support/fixture.h"

namespace quillix::e2e {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

std::string Call(int id, const std::string& tool, const nlohmann::json& args) {
  return nlohmann::json{{"jsonrpc", "2.0"},
                        {"id", id},
                        {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", args}}}}
      .dump();
}

// An entry whose answer is about 200 KB, more than a pipe holds.
void MakeBigDictionary(const TempDir& dir) {
  std::string definition;
  while (definition.size() < 200'000) definition += "a long definition ";
  testing::MakeDictionary(dir.file("big.db"), {{.headword = "big", .definition = definition}});
}

// The dictionary forms are loaded before the first message is read: the
// very first call answers a miss through the term's dictionary form.
TEST(Mcp, FormsFromTheFirstCall) {
  TempDir dir;
  testing::MakeDictionary(dir.file("d.db"), {{.headword = "사전", .definition = "dictionary"}});
  McpProcess mcp({"--db=" + dir.file("d.db"), "--group=ko-en", "mcp"}, dir.path());
  ASSERT_TRUE(mcp.Send(Call(1, "exact", {{"term", "사전을"}})));
  const std::string answer = mcp.ReadLine().value_or("");
  EXPECT_NE(answer.find("dictionary"), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"id\":1"), std::string::npos) << answer;
}

// With standard output full (the client stopped reading), a worker blocks
// in write() with the output locked, or the reading thread does; a signal
// ends the process all the same.
TEST(Mcp, SignalWhileTheClientReadsNothing) {
  TempDir dir;
  MakeBigDictionary(dir);
  struct Row {
    const char* name;
    int sig;
    bool tool_answers;  // else tools/list answers, written by the reading thread
  };
  const Row rows[] = {{"TERM, tool answers", SIGTERM, true},
                      {"INT, tool answers", SIGINT, true},
                      {"TERM, tools/list answers", SIGTERM, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    McpProcess mcp({"--db=" + dir.file("big.db"), "--group=ko-en", "mcp"}, dir.path());
    ASSERT_TRUE(mcp.Send(R"({"jsonrpc":"2.0","id":"up","method":"ping"})"));
    ASSERT_EQ(mcp.ReadLine(), R"({"id":"up","jsonrpc":"2.0","result":{}})");  // serving, signals routed
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(mcp.Send(r.tool_answers && i < 8 ? Call(i, "exact", {{"term", "big"}})
                                                   : R"({"jsonrpc":"2.0","id":"l","method":"tools/list"})"));
    std::this_thread::sleep_for(300ms);  // the answers fill the pipe
    ASSERT_TRUE(mcp.Running());
    const auto start = std::chrono::steady_clock::now();
    mcp.Signal(r.sig);
    EXPECT_EQ(mcp.WaitExit(5s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(mcp.Stderr(), "error: context canceled\n");
  }
}

// A line past the limit is answered at once and passed over, never held: a
// client that sends 64 MiB without a line feed costs a few MiB at most.
TEST(Mcp, EndlessLineIsAnsweredWithoutBeingHeld) {
  TempDir dir;
  MakeBigDictionary(dir);
  // Without the language data, which would be loading in the background
  // while the line comes in.
  dir.Write("no-forms.ini", "[search]\nforms = off\n");
  McpProcess mcp(
      {"--config=" + dir.file("no-forms.ini"), "--db=" + dir.file("big.db"), "--group=ko-en", "mcp"},
      dir.path());
  ASSERT_TRUE(mcp.Send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
  ASSERT_EQ(mcp.ReadLine(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  const long rss_before = mcp.StatusKb("VmRSS");
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(mcp.SendRaw(chunk));
  EXPECT_EQ(
      mcp.ReadLine(),
      R"({"id":null,"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request: message longer than 4194304 bytes"}})");
  EXPECT_LT(mcp.StatusKb("VmHWM") - rss_before, 32 * 1024) << "kB held beyond the start";
  ASSERT_TRUE(mcp.SendRaw("xyz\n"));
  ASSERT_TRUE(mcp.Send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"));
  EXPECT_EQ(mcp.ReadLine(), R"({"id":2,"jsonrpc":"2.0","result":{}})");
  ASSERT_TRUE(mcp.CloseInput());
  EXPECT_EQ(mcp.WaitExit(10s), 0);
  EXPECT_EQ(mcp.Stderr(), "");
}

}  // namespace
}  // namespace quillix::e2e
