// Serving over pipes: tool calls on worker threads, cancellation, the end of
// the input and a stop request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "mcp/pipe_server.h"

namespace quillix::mcp {
namespace {

using namespace std::chrono_literals;
using testing::PipeServer;

// A tool that runs until its call is cancelled or the test releases it.
struct Gate {
  std::atomic<int> started{0};
  std::atomic<bool> released{false};
  std::atomic<int> saw_cancel{0};

  void WaitStarted(int n) {
    for (int i = 0; i < 10000 && started.load() < n; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_GE(started.load(), n);
  }
};

Server GateServer(Gate& gate) {
  Server s("t", "1");
  s.AddTool({.name = "wait", .description = "", .params = {}, .annotations = {}},
            [&gate](const Context& ctx, const nlohmann::json&) {
              ++gate.started;
              for (int i = 0; i < 20000 && !gate.released.load() && !ctx.Done(); ++i)
                std::this_thread::sleep_for(1ms);
              if (ctx.Done()) ++gate.saw_cancel;
              return JsonResult({{"done", true}});
            });
  s.AddTool({.name = "echo", .description = "", .params = {}, .annotations = {}},
            [](const Context&, const nlohmann::json& args) {
              return JsonResult({{"args", args}});
            });
  return s;
}

std::string Call(const std::string& id, const std::string& tool, const std::string& args = "{}") {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":")" + tool +
         R"(","arguments":)" + args + "}}";
}
std::string Ping(const std::string& id) { return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})"; }
std::string Cancel(const std::string& id) {
  return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + id + "}}";
}
nlohmann::json IdOf(const std::optional<std::string>& line) {
  return line ? nlohmann::json::parse(*line).value("id", nlohmann::json("<no id>"))
              : nlohmann::json("<none>");
}

TEST(ServerConcurrencyTest, SlowCallHoldsUpNeitherReadingNorOtherCalls) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  p.Send(Call("1", "wait"));
  gate.WaitStarted(1);
  p.Send(Call(R"("b")", "echo"));
  p.Send(Ping("3"));
  std::set<nlohmann::json> first = {IdOf(p.Next()), IdOf(p.Next())};
  EXPECT_EQ(first, (std::set<nlohmann::json>{"b", 3}));
  gate.released = true;
  EXPECT_EQ(IdOf(p.Next()), 1);
  p.CloseInput();
  EXPECT_TRUE(p.Join().has_value());
}

TEST(ServerConcurrencyTest, CancelledCallIsNeverAnswered) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  p.Send(Call("5", "wait"));
  gate.WaitStarted(1);
  p.Send(Cancel(R"("5")"));  // another id: a string, not the number
  p.Send(Ping("6"));
  EXPECT_EQ(IdOf(p.Next()), 6);
  EXPECT_EQ(gate.saw_cancel.load(), 0);
  p.Send(Cancel("5"));
  p.Send(Ping("7"));
  EXPECT_EQ(IdOf(p.Next()), 7);
  p.CloseInput();
  EXPECT_TRUE(p.Join().has_value());
  EXPECT_EQ(p.Next(100ms), std::nullopt);
  EXPECT_EQ(gate.saw_cancel.load(), 1);
}

TEST(ServerConcurrencyTest, EndOfInputAnswersTheCallsInFlight) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  p.Send(Call("1", "wait"));
  p.Send(Call("2", "wait"));
  gate.WaitStarted(2);
  p.CloseInput();
  std::this_thread::sleep_for(50ms);
  gate.released = true;
  std::set<nlohmann::json> ids = {IdOf(p.Next()), IdOf(p.Next())};
  EXPECT_EQ(ids, (std::set<nlohmann::json>{1, 2}));
  EXPECT_TRUE(p.Join().has_value());
  EXPECT_EQ(gate.saw_cancel.load(), 0);
}

TEST(ServerConcurrencyTest, StopCancelsRunningCallsAndAnswersNothingMore) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  p.Send(Call("1", "wait"));
  gate.WaitStarted(1);
  p.RequestStop();
  const Status& st = p.Join();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "context canceled");
  EXPECT_EQ(gate.saw_cancel.load(), 1);
  EXPECT_EQ(p.Next(100ms), std::nullopt);
}

TEST(ServerConcurrencyTest, LongLinesAndALastLineWithoutLineFeed) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  const std::string big(300 * 1024, 'x');
  std::thread writer([&] {
    p.Send(Call("1", "echo", R"({"s":")" + big + R"("})"));
    p.Send("{oops");
  });
  // The parse error is answered on the reading thread, the call on a worker:
  // either may come first.
  std::map<nlohmann::json, nlohmann::json> answers;
  for (int i = 0; i < 2; ++i) {
    auto answer = nlohmann::json::parse(p.Next().value_or("{}"));
    answers[answer.value("id", nlohmann::json("<no id>"))] = answer;
  }
  writer.join();
  EXPECT_EQ(answers[1]["result"]["structuredContent"]["args"]["s"], big);
  EXPECT_EQ(answers[nullptr]["error"]["code"], -32700);
  p.SendRaw(Ping("9"));
  p.CloseInput();
  EXPECT_EQ(IdOf(p.Next()), 9);
  EXPECT_TRUE(p.Join().has_value());
}

}  // namespace
}  // namespace quillix::mcp
