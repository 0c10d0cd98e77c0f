// MCP at /mcp of the HTTP server, in-process over real sockets, with stub
// tools: hostile requests, sessions opened, ended and abandoned, calls
// cancelled by a notification, a closed connection or the end of their
// session, and a client that never reads its answer.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "mcp/server.h"
#include "mcp/wire.h"
#include "rest/fake_backend.h"
#include "rest/server.h"
#include "support/http_client.h"

namespace quillix::rest {
namespace {

using namespace std::chrono_literals;
using testing::HttpAnswer;
using testing::HttpConnection;

// The version is a parameter because the session's behaviour depends on it: batches, for example,
// are accepted under 2025-03-26 and refused under the version used for kInitialize.
std::string Initialize(std::string_view version) {
  std::string out = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")";
  out.append(version).append(R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
  return out;
}
const std::string kInitialize = Initialize("2025-06-18");

// `args` is pasted in as raw JSON and `tool` without escaping, so the caller must pass a valid
// JSON value and a name that needs no escapes.
std::string Call(int id, std::string_view tool, std::string_view args = "{}") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" +
         std::string(tool) + R"(","arguments":)" + std::string(args) + "}}";
}

// A POST to /mcp: the body with a Content-Length, after `headers` (each
// ending in CRLF), with the Host and types a client sends unless they are
// among them.
std::string Post(std::string_view body, std::string headers = "") {
  // A default is added only if the caller gave none, so a test can replace a header without
  // sending it twice. The search is case-sensitive: a `host:` in lower case would not be
  // recognised and the default would be added too.
  if (headers.find("Host:") == std::string::npos) headers += "Host: 127.0.0.1\r\n";
  if (headers.find("Content-Type:") == std::string::npos) headers += "Content-Type: application/json\r\n";
  if (headers.find("Accept:") == std::string::npos)
    headers += "Accept: application/json, text/event-stream\r\n";
  // The Content-Length is always written, so requests that are chunked, lack a Host or hold back
  // their body are spelled out by hand in the tests.
  return "POST /mcp HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

// Runs a real server on its own thread around stub tools. Each test calls Start first, usually
// opens a session with Open, and then talks to it over sockets. The tools report through atomic
// counters, since they run on the server's threads while the test thread reads them.
class McpEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tools_.AddTool({.name = "echo", .description = "Echo.", .params = {}, .annotations = {}},
                   [](const Context&, const nlohmann::json& args) {
                     return mcp::JsonResult(mcp::Wire({{"args", args}}));
                   });
    // Waits until its call is cancelled (or 10 s pass) and counts that.
    tools_.AddTool({.name = "wait", .description = "Wait.", .params = {}, .annotations = {}},
                   [this](const Context& ctx, const nlohmann::json&) {
                     // Counted on entry, so that a test can wait until the call is really running
                     // before it cancels it.
                     ++waiting_;
                     for (int i = 0; i < 1000 && !ctx.Done(); ++i) std::this_thread::sleep_for(10ms);
                     // Checked again after the loop, because the loop also ends when the 10 s run
                     // out, and that must not count as a cancellation.
                     if (ctx.Done()) ++cancelled_;
                     return mcp::JsonResult(mcp::Wire({{"waited", true}}));
                   });
    // Takes 30 ms, failing with its context's error when that ends first.
    tools_.AddTool({.name = "slow", .description = "Slow.", .params = {}, .annotations = {}},
                   [this](const Context& ctx, const nlohmann::json&) {
                     // Counts starts, not completions, so a run that was broken off and its repeat
                     // add up to 2.
                     ++slow_runs_;
                     for (int i = 0; i < 30; ++i) {
                       // Looks at the context about every millisecond, so a deadline of a few
                       // milliseconds stops the run well before its 30 steps are done.
                       if (auto e = ctx.Err()) return mcp::ErrorResult("slow failed", *e);
                       std::this_thread::sleep_for(1ms);
                     }
                     return mcp::JsonResult(mcp::Wire({{"slow", true}}));
                   });
    // An answer of some 8 MiB, more than socket buffers hold.
    tools_.AddTool({.name = "big", .description = "Big.", .params = {}, .annotations = {}},
                   [](const Context&, const nlohmann::json&) {
                     return mcp::JsonResult(mcp::Wire({{"text", std::string(4 << 20, 'x')}}));
                   });
  }
  // Calls go to the workers at once unless `inline_budget` says otherwise.
  void Start(mcp::HttpOptions http = {}, std::chrono::microseconds inline_budget = 0us) {
    // Has to exist before Listen, which is handed a reference to it.
    api_.emplace(backend_, Defaults{.group = "ko-en"});
    // Port 0 lets the system choose a free port, which is read back into port_ below. The
    // time-outs are short so that tests of stalled connections finish within seconds.
    auto s = Server::Listen("127.0.0.1:0", *api_,
                            {.header_timeout = 400ms,
                             .idle_timeout = 1200ms,
                             .inline_budget = inline_budget,
                             .mcp = &tools_,
                             .mcp_http = http});
    // A failed ASSERT leaves only this function, not the test that called it. server_ is then
    // still null, which TearDown checks for.
    ASSERT_TRUE(s) << s.error().message();
    server_ = std::move(*s);
    port_ = server_->port();
    // Serve occupies its thread until Stop is called, so it cannot run on the test's own thread.
    thread_ = std::thread([this] { (void)server_->Serve(); });
  }
  void TearDown() override {
    // server_ is null if Start failed or was not called, or if the test shut the server down
    // itself. In those cases there is no thread left to join, and joining again would throw.
    if (!server_) return;
    // Stop must come before the join, which would otherwise wait for a Serve that does not return.
    server_->Stop();
    thread_.join();
  }
  // Uses a new connection for each request, so nothing carries over between two exchanges except
  // the session id in the headers.
  HttpAnswer Exchange(const std::string& request) {
    HttpConnection c(port_);
    EXPECT_TRUE(c.Send(request));
    return c.Read();
  }
  // Returns the id that all later requests of the session must send. Answer headers are looked up
  // by lower-case name.
  std::string Open() {
    HttpAnswer a = Exchange(Post(kInitialize));
    EXPECT_EQ(a.status, 200) << a.body;
    return a.headers["mcp-session-id"];
  }
  static std::string Session(const std::string& id) { return "Mcp-Session-Id: " + id + "\r\n"; }
  // Polls for up to 2.5 s. The counter is not reset during a test, so `n` is the total of wait
  // calls started so far, not the number running now.
  void AwaitWaiting(int n) {
    for (int i = 0; i < 500 && waiting_ < n; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(waiting_, n);
  }
  // Gives up after 2 s, well before the tool's own 10 s are over, so a call that merely ran to its
  // end cannot satisfy this.
  void AwaitCancelled(int n) {
    for (int i = 0; i < 400 && cancelled_ < n; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(cancelled_, n);
  }

  // Members are destroyed in reverse order, so server_ goes before the API, the backend, the
  // counters and the tools that it uses. Keep server_ below them. thread_ must be joined before
  // its destructor runs, or the program terminates.
  mcp::Server tools_{"stub", "1"};
  std::atomic<int> waiting_{0}, cancelled_{0}, slow_runs_{0};
  FakeBackend backend_;
  std::optional<Api> api_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(McpEndpointTest, HostileAndMalformedRequestsAreRefused) {
  Start();
  const std::string id = Open();
  ASSERT_EQ(id.size(), 32u);
  const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
  // 70 * 1024 is 71680 bytes, 0x11800 in hex, which is also the chunk size in the chunked case:
  // both framings have to hit the same 64 KiB limit.
  const std::string big(70 * 1024, ' ');
  struct Case {
    std::string name, request;
    int status;
    std::string body_has;
  };
  // Most cases start from a good ping in a valid session and spoil one thing. An Origin must match
  // the Host including the port, and matching is not enough if the Host itself is foreign. The
  // case without a Host uses HTTP/1.0, since HTTP/1.1 requires one. PUT with Host `[::1]:9` gets
  // 405 rather than 403, so that host passes the check.
  const std::vector<Case> cases = {
      {"same origin", Post(ping, Session(id) + "Origin: http://127.0.0.1\r\n"), 200, R"("result":{})"},
      {"foreign origin", Post(kInitialize, "Origin: http://evil.example\r\n"), 403, "Origin"},
      {"loopback origin of another port", Post(ping, Session(id) + "Origin: http://127.0.0.1:3000\r\n"), 403,
       "Origin"},
      {"opaque origin", Post(ping, Session(id) + "Origin: null\r\n"), 403, "Origin"},
      {"foreign host", Post(kInitialize, "Host: evil.example:8080\r\nOrigin: http://evil.example:8080\r\n"),
       403, "Host"},
      {"host that only starts like localhost", Post(kInitialize, "Host: localhost.evil.example\r\n"), 403,
       "Host"},
      {"no host", "POST /mcp HTTP/1.0\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", 403,
       "Host"},
      {"head over 8 KiB", Post(ping, Session(id) + "X-Pad: " + std::string(9000, 'p') + "\r\n"), 431, ""},
      {"body over 64 KiB", Post(big, Session(id)), 413, ""},
      {"chunked body over 64 KiB",
       "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" + Session(id) +
           "Transfer-Encoding: chunked\r\n\r\n11800\r\n" + std::string(0x11800, ' ') + "\r\n0\r\n\r\n",
       413, ""},
      {"malformed JSON", Post("{\"jsonrpc\":", Session(id)), 400, "-32700"},
      {"empty body", Post("", Session(id)), 400, "-32700"},
      {"not JSON", Post(ping, Session(id) + "Content-Type: text/plain\r\n"), 415, ""},
      {"answer nobody takes", Post(ping, Session(id) + "Accept: image/png\r\n"), 406, ""},
      {"no session", Post(ping), 400, "Mcp-Session-Id"},
      {"unknown session", Post(ping, Session(std::string(32, 'a'))), 404, "-32001"},
      {"unsupported protocol version", Post(ping, Session(id) + "MCP-Protocol-Version: 2024-11-05\r\n"), 400,
       "2025-11-25"},
      {"GET stream", "GET /mcp HTTP/1.1\r\nHost: localhost\r\n" + Session(id) + "\r\n", 405, ""},
      {"PUT", "PUT /mcp HTTP/1.1\r\nHost: [::1]:9\r\nContent-Length: 0\r\n\r\n", 405, ""},
      {"batch outside 2025-03-26", Post("[" + ping + "]", Session(id)), 400, "-32600"},
  };
  for (const Case& c : cases) {
    const HttpAnswer a = Exchange(c.request);
    EXPECT_EQ(a.status, c.status) << c.name << ": " << a.body;
    EXPECT_NE(a.body.find(c.body_has), std::string::npos) << c.name << ": " << a.body;
  }
  // A 405 also has to name the methods that are supported, and GET is not one of them here.
  EXPECT_EQ(Exchange("GET /mcp HTTP/1.1\r\nHost: localhost\r\n\r\n").headers["allow"], "POST, DELETE");
  EXPECT_EQ(server_->mcp_sessions(), 1u);  // refused initializes open none
}

TEST_F(McpEndpointTest, AnswersAsJsonOrAsOneEventAndTakesNotificationsWith202) {
  Start();
  const std::string id = Open();
  HttpConnection c(port_);  // one kept-alive connection for all of them
  // Post's default Accept lists both types, and the answer then comes as plain JSON. The `<&>`
  // checks that the argument survives the trip through the tool and back unchanged.
  ASSERT_TRUE(c.Send(Post(Call(2, "echo", R"({"a":"<&>"})"), Session(id))));
  HttpAnswer a = c.Read();
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["content-type"], "application/json");
  const auto answer = nlohmann::json::parse(a.body);
  EXPECT_EQ(answer["id"], 2);
  EXPECT_EQ(answer["result"]["structuredContent"]["args"]["a"], "<&>");

  // With only text/event-stream accepted, the same kind of answer comes as a single event. The
  // string id must come back as a string.
  ASSERT_TRUE(
      c.Send(Post(R"({"jsonrpc":"2.0","id":"s","method":"ping"})",
                  Session(id) + "Accept: text/event-stream\r\nMCP-Protocol-Version: 2025-06-18\r\n")));
  a = c.Read();
  EXPECT_EQ(a.headers["content-type"], "text/event-stream");
  EXPECT_EQ(a.body, "event: message\ndata: {\"id\":\"s\",\"jsonrpc\":\"2.0\",\"result\":{}}\n\n");

  // Neither a notification nor a client's own response calls for an answer, so both get 202. The
  // connection is reused afterwards, which works only if the empty answers are framed properly.
  for (std::string_view m : {R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                             R"({"jsonrpc":"2.0","id":9,"result":{}})"}) {
    ASSERT_TRUE(c.Send(Post(m, Session(id))));
    a = c.Read();
    EXPECT_EQ(a.status, 202) << m;
    EXPECT_EQ(a.body, "") << m;
  }
  // A client that waits for 100 Continue is told to go on.
  const std::string ping = R"({"jsonrpc":"2.0","id":3,"method":"ping"})";
  // Sends the head alone and holds back the body it announces. The server must send its interim
  // 100 before the body arrives, or both sides would wait for each other.
  ASSERT_TRUE(c.Send("POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
                     Session(id) + "Expect: 100-continue\r\nContent-Length: " + std::to_string(ping.size()) +
                     "\r\n\r\n"));
  EXPECT_EQ(c.Read().status, 100);
  ASSERT_TRUE(c.Send(ping));
  EXPECT_EQ(c.Read().status, 200);
}

// A quick call is answered on the I/O thread; one that outlasts the budget
// there is run again by a worker against its own deadline.
TEST_F(McpEndpointTest, ACallThatOutlastsTheInlineBudgetRunsAgainOnAWorker) {
  // A budget of 5 ms lies between the two tools: echo finishes within it, while slow needs at
  // least 30 ms.
  Start({}, 5ms);
  const std::string id = Open();
  HttpAnswer a = Exchange(Post(Call(1, "echo", R"({"x":1})"), Session(id)));
  EXPECT_NE(a.body.find(R"("structuredContent":{"args":{"x":1}})"), std::string::npos) << a.body;
  a = Exchange(Post(Call(2, "slow"), Session(id)));
  EXPECT_NE(a.body.find(R"("structuredContent":{"slow":true})"), std::string::npos) << a.body;
  // The first run on the I/O thread ends with its context's error, which the client never sees;
  // the worker's second run gives the answer. A tool can therefore be started twice for one
  // request and must tolerate that.
  EXPECT_EQ(slow_runs_, 2);
}

TEST_F(McpEndpointTest, BatchesUnder2025_03_26) {
  Start();
  // Batches depend on the version agreed here, so this test opens its session itself instead of
  // through Open.
  const HttpAnswer opened = Exchange(Post(Initialize("2025-03-26")));
  const std::string id = opened.headers.at("mcp-session-id");
  EXPECT_NE(opened.body.find(R"("protocolVersion":"2025-03-26")"), std::string::npos);
  std::string batch = "[";
  // Three messages go in, but the notification gets no answer, so the array that comes back holds
  // two.
  batch.append(Call(1, "echo"))
      .append(R"(,{"jsonrpc":"2.0","method":"notifications/x"},{"jsonrpc":"2.0","id":2,"method":"ping"}])");
  const HttpAnswer a = Exchange(Post(batch, Session(id)));
  ASSERT_EQ(a.status, 200) << a.body;
  const auto answers = nlohmann::json::parse(a.body);
  ASSERT_EQ(answers.size(), 2u);
  // A batch with nothing to answer gets a bare 202 instead of an empty array.
  EXPECT_EQ(Exchange(Post(R"([{"jsonrpc":"2.0","method":"notifications/x"}])", Session(id))).status, 202);
  // The transport of 2024-11-05 was another one: that version is not offered here.
  EXPECT_NE(Exchange(Post(Initialize("2024-11-05"))).body.find(R"("protocolVersion":"2025-11-25")"),
            std::string::npos);
}

// Three ways to end a running call, tried one after another in one session. The waiting and
// cancelled totals therefore rise together from 1 to 3, and each step must finish before the next
// begins.
TEST_F(McpEndpointTest, CallsEndByNotificationClosedConnectionOrEndedSession) {
  Start();
  const std::string id = Open();

  // notifications/cancelled: the call stops and its request is answered 202.
  HttpConnection first(port_);
  // Sent without reading, because the answer comes only once the call has ended.
  ASSERT_TRUE(first.Send(Post(Call(7, "wait"), Session(id))));
  AwaitWaiting(1);
  // The cancellation travels on a second connection while the first is still waiting. It finds the
  // call by requestId 7 and the session it belongs to.
  EXPECT_EQ(Exchange(Post(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})",
                          Session(id)))
                .status,
            202);
  AwaitCancelled(1);
  EXPECT_EQ(first.Read(false, 2s).status, 202);

  // The connection closed: the call stops.
  {
    // Leaving this scope closes the connection. AwaitWaiting has to come first, or the connection
    // might be gone before the tool has started and there would be nothing to cancel.
    HttpConnection gone(port_);
    ASSERT_TRUE(gone.Send(Post(Call(8, "wait"), Session(id))));
    AwaitWaiting(2);
  }
  AwaitCancelled(2);

  // DELETE ends the session: its running call stops and is answered 404,
  // and the id is refused from then on.
  HttpConnection third(port_);
  ASSERT_TRUE(third.Send(Post(Call(9, "wait"), Session(id))));
  AwaitWaiting(3);
  // Deleting the session has to reach a call that runs on another connection. The call's client
  // then gets 404, the same status as any later use of the id, including a second DELETE.
  const HttpAnswer deleted = Exchange("DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n" + Session(id) + "\r\n");
  EXPECT_EQ(deleted.status, 200);
  AwaitCancelled(3);
  EXPECT_EQ(third.Read(false, 2s).status, 404);
  EXPECT_EQ(Exchange(Post(Call(10, "echo"), Session(id))).status, 404);
  EXPECT_EQ(Exchange("DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n" + Session(id) + "\r\n").status, 404);
  EXPECT_EQ(server_->mcp_sessions(), 0u);
}

TEST_F(McpEndpointTest, StoppingTheServerEndsTheCallsThatRun) {
  Start();
  const std::string id = Open();
  HttpConnection c(port_);
  ASSERT_TRUE(c.Send(Post(Call(1, "wait"), Session(id))));
  AwaitWaiting(1);
  const auto start = std::chrono::steady_clock::now();
  // Does TearDown's work by hand so that it can be timed. The reset leaves server_ null, which
  // keeps TearDown from joining the thread a second time.
  server_->Stop();
  thread_.join();
  server_.reset();
  // The wait tool would run for 10 s if left alone, so finishing in under 2 s means that stopping
  // cancelled it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(cancelled_, 1);
}

TEST_F(McpEndpointTest, AbandonedSessionsStayBounded) {
  // 10000 sessions are opened against a cap of 4096, so 5904 of them have to make way.
  Start({.max_sessions = 4096});
  std::vector<std::string> ids;
  {
    // One connection serves all the initializes: the test is about the number of sessions, not of
    // sockets.
    HttpConnection c(port_);
    for (int i = 0; i < 10000; ++i) {
      ASSERT_TRUE(c.Send(Post(kInitialize)));
      HttpAnswer a = c.Read();
      ASSERT_EQ(a.status, 200);
      ids.push_back(a.headers["mcp-session-id"]);
    }
  }
  EXPECT_EQ(server_->mcp_sessions(), 4096u);
  const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
  EXPECT_EQ(Exchange(Post(ping, Session(ids.front()))).status, 404);  // gave way to newer ones
  EXPECT_EQ(Exchange(Post(ping, Session(ids.back()))).status, 200);
  // Sorting puts equal ids next to each other, so unique finds any repeat among all 10000. It also
  // destroys the order of opening, so the checks of the first and last id must come before it.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

TEST_F(McpEndpointTest, IdleSessionsExpire) {
  Start({.session_idle = 2s});
  const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
  std::vector<std::string> ids;
  // All 50 must be opened within the 2 s idle time, or the first would already be gone when they
  // are counted.
  for (int i = 0; i < 50; ++i) ids.push_back(Open());
  EXPECT_EQ(server_->mcp_sessions(), 50u);
  // One kept in use outlives the others; all end once idle, with no
  // request needed.
  for (int i = 0; i < 5; ++i) {
    // Five pauses of 500 ms make 2.5 s, longer than the idle time of 2 s. The last session is used
    // every half second and stays, while the other 49 run out.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Exchange(Post(ping, Session(ids.back()))).status, 200);
  }
  EXPECT_EQ(server_->mcp_sessions(), 1u);
  EXPECT_EQ(Exchange(Post(ping, Session(ids.front()))).status, 404);
  // Polls the count for up to 4 s, twice the idle time. It sends no ping, since using the session
  // would keep it alive.
  for (int i = 0; i < 400 && server_->mcp_sessions() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server_->mcp_sessions(), 0u);
}

TEST_F(McpEndpointTest, AClientThatNeverReadsHoldsUpNobody) {
  Start();
  const std::string id = Open();
  std::vector<std::unique_ptr<HttpConnection>> stalled;
  // Two connections ask for the big answer and leave it unread, so the server's writes to them get
  // stuck once the socket buffers are full.
  for (int i = 0; i < 2; ++i) {
    stalled.push_back(std::make_unique<HttpConnection>(port_));
    ASSERT_TRUE(stalled.back()->Send(Post(Call(i, "big"), Session(id))));
  }
  // Gives the server time to produce both answers and get stuck in writing them before the other
  // client turns up.
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  // Opens its own session on new connections, so the check covers accepting, initializing and
  // calling a tool while the others are stalled.
  EXPECT_EQ(Exchange(Post(Call(99, "echo"), Session(Open()))).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // The stalled writes give up at the idle time-out and the connections
  // close: what is read afterwards is no whole answer.
  std::this_thread::sleep_for(3s);
  // The 3 s pause exceeds the idle time-out of 1200 ms. Reading now drains what was buffered and
  // then meets the end of the connection, which Read reports as status 0.
  for (auto& c : stalled) EXPECT_EQ(c->Read(false, 3s).status, 0);
}

}  // namespace
}  // namespace quillix::rest
