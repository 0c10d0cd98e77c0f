// Serving over pipes: tool calls on worker threads, cancellation, the end of
// the input and a stop request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mcp/pipe_server.h"
#include "mcp/wire.h"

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
              return JsonResult(Wire({{"done", true}}));
            });
  s.AddTool({.name = "echo", .description = "", .params = {}, .annotations = {}},
            [](const Context&, const nlohmann::json& args) {
              return JsonResult(Wire({{"args", args}}));
            });
  s.AddTool({.name = "big", .description = "", .params = {}, .annotations = {}},
            [](const Context&, const nlohmann::json&) {
              return JsonResult(Wire({{"text", std::string(256 * 1024, 'x')}}));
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
std::string Initialize(std::string_view version) {
  std::string line = R"({"jsonrpc":"2.0","id":"init","method":"initialize","params":{"protocolVersion":")";
  line.append(version).append(R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
  return line;
}
// A batch of the messages.
std::string Batch(const std::vector<std::string>& messages) {
  std::string line = "[";
  for (const std::string& m : messages) line.append(m).append(",");
  line.back() = ']';
  return line;
}
// The ids of the answers in a batch answer.
std::multiset<nlohmann::json> IdsOf(const std::optional<std::string>& line) {
  std::multiset<nlohmann::json> ids;
  const auto answers = nlohmann::json::parse(line.value_or("null"), nullptr, false);
  if (!answers.is_array()) return {"<not an array>"};
  for (const auto& a : answers) ids.insert(a.value("id", nlohmann::json("<no id>")));
  return ids;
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

// A client that stops reading leaves the answers waiting to be written, one
// of them inside write() with the output locked: a stop ends serving all the
// same.
TEST(ServerConcurrencyTest, StopWhileTheClientReadsNothing) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  for (int i = 0; i < 4; ++i) p.Send(Call(std::to_string(i), "big"));
  for (int i = 0; i < 8; ++i) p.Send(Ping(std::to_string(10 + i)));
  std::this_thread::sleep_for(200ms);  // the answers fill the pipe
  p.RequestStop();
  ASSERT_TRUE(p.Returns(5s));
  const Status& st = p.Join();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "context canceled");
}

// A line longer than the limit is answered with an error as soon as the
// limit is passed; its bytes are passed over up to its line feed, and the
// lines around it are served.
TEST(ServerConcurrencyTest, LinesPastTheLimitAreAnsweredUnread) {
  constexpr std::size_t kMax = 200;
  Gate gate;
  Server server = GateServer(gate);
  server.set_max_line(kMax);
  const std::string too_long =
      R"({"id":null,"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request: message longer than 200 bytes"}})";
  // A ping with id "<n pad>" whose line is `bytes` long.
  const std::size_t frame = Ping(R"("")").size();
  const auto ping_of = [&](std::size_t bytes) {
    std::string id = "\"";
    id.append(bytes - frame, 'p').push_back('"');
    return Ping(id);
  };
  PipeServer p(server);
  p.Send(ping_of(kMax));
  EXPECT_EQ(IdOf(p.Next()), std::string(kMax - frame, 'p')) << "a line of the limit itself";
  p.Send(ping_of(kMax + 1));
  EXPECT_EQ(p.Next(), too_long) << "one byte more";
  p.Send(Ping("1"));
  EXPECT_EQ(IdOf(p.Next()), 1);
  // A long line in pieces, the error coming before its end.
  p.SendRaw(std::string(150, 'x'));
  p.SendRaw(std::string(150, 'x'));
  EXPECT_EQ(p.Next(), too_long);
  p.SendRaw(std::string(100'000, 'x'));
  p.SendRaw(std::string("x\n") + Ping("2") + "\n");
  EXPECT_EQ(IdOf(p.Next()), 2);
  // The last line, long and without a line feed.
  p.SendRaw(std::string(1000, 'x'));
  p.CloseInput();
  EXPECT_EQ(p.Next(), too_long);
  EXPECT_TRUE(p.Join().has_value());
  EXPECT_EQ(p.Next(100ms), std::nullopt);
}

// Under the version with batches, a batch's answers come together once its
// slowest call is done; a cancelled call's answer is left out, and a batch
// left with no answer gets none.
TEST(ServerConcurrencyTest, BatchIsAnsweredWhenItsLastCallIsDone) {
  Gate gate;
  const Server server = GateServer(gate);
  PipeServer p(server);
  p.Send(Initialize("2025-03-26"));
  EXPECT_EQ(IdOf(p.Next()), "init");

  p.Send(Batch({Call("1", "wait"), Ping("2"), Call("3", "echo"), Cancel("99")}));
  gate.WaitStarted(1);
  p.Send(Ping("4"));
  EXPECT_EQ(IdOf(p.Next()), 4) << "the batch waits for its slow call";
  gate.released = true;
  EXPECT_EQ(IdsOf(p.Next()), (std::multiset<nlohmann::json>{1, 2, 3}));

  gate.released = false;
  p.Send(Batch({Call("5", "wait"), Ping("6")}));
  gate.WaitStarted(2);
  p.Send(Cancel("5"));
  EXPECT_EQ(IdsOf(p.Next()), (std::multiset<nlohmann::json>{6}));

  p.Send(Batch({Call("7", "wait")}));
  gate.WaitStarted(3);
  p.Send(Cancel("7"));
  p.Send(Ping("8"));
  EXPECT_EQ(IdOf(p.Next()), 8);
  p.CloseInput();
  EXPECT_TRUE(p.Join().has_value());
  EXPECT_EQ(p.Next(100ms), std::nullopt);
  EXPECT_EQ(gate.saw_cancel.load(), 2);
}

}  // namespace
}  // namespace quillix::mcp
