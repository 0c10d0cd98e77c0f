// The HTTP server in-process over real sockets: pipelining, malformed and
// oversized requests, bodies, time-outs, and lookups that a client abandons.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "rest/fake_backend.h"
#include "rest/server.h"
#include "support/http_client.h"

namespace quillix::rest {
namespace {

using namespace std::chrono_literals;
using testing::HttpAnswer;
using testing::HttpConnection;

class ServerTest : public ::testing::Test {
 protected:
  void Start(ServerOptions options = {.header_timeout = 400ms, .idle_timeout = 1200ms}) {
    api_.emplace(backend_, Defaults{.group = "ko-en"});
    auto s = Server::Listen("127.0.0.1:0", *api_, options);
    ASSERT_TRUE(s) << s.error().message();
    server_ = std::move(*s);
    port_ = server_->port();
    thread_ = std::thread([this] { (void)server_->Serve(); });
  }
  void TearDown() override {
    if (!server_) return;
    server_->Stop();
    thread_.join();
  }
  // Waits until `n` backend calls have started.
  void AwaitCalls(int n) {
    for (int i = 0; i < 500 && backend_.calls < n; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GE(backend_.calls, n);
  }

  FakeBackend backend_;
  std::optional<Api> api_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(ServerTest, PipelinedRequestsOnOneConnection) {
  Start();
  HttpConnection c(port_);
  ASSERT_TRUE(
      c.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
             "POST /exact?term=a HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
             "HEAD /groups HTTP/1.1\r\nHost: x\r\n\r\n"
             "GET /groups HTTP/1.1\r\nHost: x\r\n\r\n"));
  const HttpAnswer a = c.Read(), b = c.Read(), head = c.Read(true), get = c.Read();
  EXPECT_EQ(a.body, "{\"status\":\"ok\"}\n");
  EXPECT_EQ(b.status, 200);
  EXPECT_EQ(b.body, "{\"results\":[]}\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers, get.headers);
  EXPECT_EQ(get.body, "{\"groups\":[\"en-ko\",\"ko-en\"]}\n");
  // Nothing follows the HEAD answer's headers: the next answer parsed whole.
  EXPECT_EQ(get.headers.at("content-length"), std::to_string(get.body.size()));
  EXPECT_FALSE(c.ClosedWithin(100ms));
}

TEST_F(ServerTest, BadRequestsGetAnAnswerAndTheServerCarriesOn) {
  Start();
  const std::string big(9000, 'a');
  const std::pair<std::string, int> cases[] = {
      {"GARBAGE\r\n\r\n", 400},
      {"GET /healthz HTTP/9.x\r\n\r\n", 400},
      {"GET /healthz HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
      {"GET /he\x01lthz HTTP/1.1\r\n\r\n", 400},
      {"GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET * HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET /healthz HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400},
      {"GET /healthz HTTP/1.1\r\nX-Big: " + big + "\r\n\r\n", 431},
      {"GET /healthz?" + big + " HTTP/1.1\r\n\r\n", 431},
  };
  for (const auto& [request, status] : cases) {
    HttpConnection c(port_);
    ASSERT_TRUE(c.Send(request));
    EXPECT_EQ(c.Read().status, status) << request.substr(0, 40);
    EXPECT_TRUE(c.ClosedWithin(2s)) << request.substr(0, 40);
  }
  EXPECT_EQ(testing::Fetch(port_, "/healthz").status, 200);
}

TEST_F(ServerTest, LargeOrChunkedBodyIsLeftUnreadAndTheConnectionClosed) {
  Start();
  for (const std::string& framing :
       {std::string("Content-Length: 10000000\r\n"), std::string("Transfer-Encoding: chunked\r\n")}) {
    HttpConnection c(port_);
    ASSERT_TRUE(c.Send("POST /healthz HTTP/1.1\r\nHost: x\r\n" + framing + "\r\n" + std::string(1000, 'z')));
    const HttpAnswer a = c.Read();
    EXPECT_EQ(a.status, 200) << framing;
    EXPECT_EQ(a.headers.at("connection"), "close") << framing;
    EXPECT_TRUE(c.ClosedWithin(3s)) << framing;
  }
}

TEST_F(ServerTest, IncompleteHeadAndIdleConnectionsAreClosed) {
  Start();
  HttpConnection silent(port_), partial(port_), idle(port_);
  ASSERT_TRUE(partial.Send("GET /healthz HTTP/1.1\r\n"));
  ASSERT_TRUE(idle.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(idle.Read().status, 200);
  EXPECT_TRUE(silent.ClosedWithin(2s));
  EXPECT_TRUE(partial.ClosedWithin(2s));
  // Idle between requests may last longer than the head time-out ...
  ASSERT_TRUE(idle.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(idle.Read().status, 200);
  EXPECT_FALSE(idle.ClosedWithin(700ms));
  // ... but not for ever.
  EXPECT_TRUE(idle.ClosedWithin(2s));
}

// Hostile requests as they come on the socket. Each gets its answer within
// the time bound (status 0: none); a connection that closes after it answers
// nothing that followed in the same write.
TEST_F(ServerTest, HostileRequests) {
  Start();
  struct Row {
    std::string name, bytes;
    int status;
    bool closes;
  };
  const std::string kNext = "GET /groups HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto post = [](std::string_view fields) {
    return "POST /healthz HTTP/1.1\r\nHost: x\r\n" + std::string(fields) + "\r\n";
  };
  const Row rows[] = {
      // A body of unknown length, whose bytes would pass for the next request.
      {"coding identity", post("Transfer-Encoding: identity\r\n") + kNext, 400, true},
      {"coding gzip", post("Transfer-Encoding: gzip\r\n") + kNext, 400, true},
      {"coding xchunked", post("Transfer-Encoding: xchunked\r\n") + kNext, 400, true},
      {"chunked not last", post("Transfer-Encoding: chunked, identity\r\n") + kNext, 400, true},
      {"chunked twice", post("Transfer-Encoding: chunked, chunked\r\n") + kNext, 400, true},
      {"coding with a length", post("Transfer-Encoding: gzip\r\nContent-Length: 2\r\n") + "ab" + kNext, 400,
       true},
      {"chunked last", post("Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n", 200, true},
      {"no Host", "GET /healthz HTTP/1.1\r\n\r\n" + kNext, 400, true},
      {"two Host", "GET /healthz HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n" + kNext, 400, true},
      {"two Host, HTTP/1.0", "GET /healthz HTTP/1.0\r\nHost: x\r\nHost: x\r\n\r\n", 400, true},
      {"no Host, HTTP/1.0", "GET /healthz HTTP/1.0\r\n\r\n", 200, true},
      // The client holds its body back until it hears 100 Continue.
      {"expect continue", post("Content-Length: 5\r\nExpect: 100-continue\r\n"), 200, true},
      {"expect continue, no body", "GET /healthz HTTP/1.1\r\nHost: x\r\nExpect: 100-Continue\r\n\r\n", 200,
       false},
      {"absolute form, empty path", "GET http://x?term=a HTTP/1.1\r\nHost: x\r\n\r\n", 404, false},
      {"absolute form", "GET http://x/exact?term=a HTTP/1.1\r\nHost: x\r\n\r\n", 200, false},
  };
  for (const Row& row : rows) {
    HttpConnection c(port_);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.Send(row.bytes)) << row.name;
    EXPECT_EQ(c.Read(false, 3s).status, row.status) << row.name;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s) << row.name;
    if (row.closes) {
      EXPECT_EQ(c.Read(false, 3s).status, 0) << row.name;
      EXPECT_TRUE(c.ClosedWithin(3s)) << row.name;
    } else {
      EXPECT_FALSE(c.ClosedWithin(100ms)) << row.name;
    }
  }
}

// Whatever the client sent after its request, closing the connection
// cancels the lookup.
// Lookups that block until their context ends, with the I/O threads
// running each lookup first (the default) and without: either way a blocked
// lookup is asked of the backend once, going on past the budget on its I/O
// thread while a stand-in takes over, or run by a worker.
class BlockedLookupTest : public ServerTest, public ::testing::WithParamInterface<std::chrono::microseconds> {
 protected:
  void StartBlocked(ServerOptions options) {
    backend_.block = true;
    options.inline_budget = GetParam();
    Start(options);
  }
  static constexpr int kCallsPerLookup = 1;
};

INSTANTIATE_TEST_SUITE_P(InlineBudget, BlockedLookupTest, ::testing::Values(2000us, 0us),
                         [](const auto& info) { return info.param > 0us ? "Tried" : "Handed"; });

TEST_P(BlockedLookupTest, ClientThatGoesAwayCancelsItsLookup) {
  StartBlocked({.header_timeout = 400ms, .idle_timeout = 1200ms});
  const std::string sent_after[] = {"", "G", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"};
  for (int i = 0; i < 3; ++i) {
    const int ended = (i + 1) * kCallsPerLookup;
    {
      HttpConnection c(port_);
      ASSERT_TRUE(c.Send("GET /exact?term=a&timeout=60 HTTP/1.1\r\nHost: x\r\n\r\n"));
      AwaitCalls(ended);
      ASSERT_TRUE(c.Send(sent_after[i]));
    }
    for (int k = 0; k < 400 && backend_.ended < ended; ++k) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(backend_.ended, ended) << "sent after the request: " << sent_after[i];
  }
  EXPECT_EQ(testing::Fetch(port_, "/healthz").status, 200);
}

TEST_P(BlockedLookupTest, SlowLookupsHoldUpNeitherHealthzNorPipelinedAnswers) {
  StartBlocked({.header_timeout = 2s, .idle_timeout = 2s, .io_threads = 1, .workers = 1});
  HttpConnection slow(port_);
  // The second request is already waiting when the first lookup starts.
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      slow.Send("GET /groups?timeout=1 HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  AwaitCalls(kCallsPerLookup);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(testing::Fetch(port_, "/healthz").status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
  // Pipelined data is not taken for a client that left: the lookup runs to
  // its own deadline (not the I/O thread's budget) and is answered, then the
  // next request.
  const HttpAnswer first = slow.Read();
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 1s);
  EXPECT_EQ(first.status, 500);
  EXPECT_EQ(first.body, "{\"error\":\"context deadline exceeded\"}\n");
  EXPECT_EQ(slow.Read().status, 200);
  // The same when the next request arrives while the lookup runs.
  ASSERT_TRUE(slow.Send("GET /groups?timeout=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
  AwaitCalls(2 * kCallsPerLookup);
  ASSERT_TRUE(slow.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(slow.Read().body, "{\"error\":\"context deadline exceeded\"}\n");
  EXPECT_EQ(slow.Read().status, 200);
}

TEST_F(ServerTest, OutOfDescriptorsTheListenerWaitsAndAcceptsAgain) {
#ifdef QUILLIX_UBSAN
  // UBSan checks a dynamic type it has not seen before by reading memory
  // through a pipe; with the descriptor table full it cannot, and reports
  // any such check as an invalid vptr.
  GTEST_SKIP() << "the UBSan runtime needs free file descriptors";
#endif
  Start();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // Fill the descriptor table, then free one for the client's socket: the
  // server cannot accept the connection the kernel completes.
  std::vector<int> fillers;
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  // Descriptors that the earlier tests' threads were still closing are
  // taken too, so that none comes free while the server must wait.
  std::this_thread::sleep_for(100ms);
  for (int fd; (fd = dup(0)) >= 0;) fillers.push_back(fd);
  ASSERT_FALSE(fillers.empty());
  close(fillers.back());
  fillers.pop_back();
  HttpConnection c(port_);
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(c.Read(false, 300ms).status, 0);
  for (int fd : fillers) close(fd);
  EXPECT_EQ(c.Read(false, 5s).status, 200);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

}  // namespace
}  // namespace quillix::rest
