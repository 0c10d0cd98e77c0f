// Runs the lookups of one connection, one at a time, on the I/O thread that
// read the request: most take well under a millisecond, and one that runs
// past the inline budget goes on where it is while a stand-in thread takes
// the I/O thread's place (take_over.h), its client watched so that a client
// that goes away cancels it. Without a budget every lookup runs on a worker,
// the client watched the same way, and a lookup still waiting for a worker
// when its deadline passes is answered then. Beast stays out of here: the
// runner sees only the connection's socket.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/context.h"
#include "mcp/http.h"
#include "rest/api.h"
#include "rest/server.h"
#include "rest/take_over.h"

namespace quillix::rest {

// What every session of one server shares.
struct SessionShared {
  const Api& api;
  boost::asio::thread_pool& workers;
  ServerOptions options;
  mcp::HttpTransport* mcp;        // null: no MCP endpoint
  TakeOver* take_over = nullptr;  // null: no inline budget, the workers run every lookup
};

class LookupRunner {
 public:
  // Called on the connection's executor with the answer.
  using Done = std::function<void(Response)>;

  // `socket` is the connection's; it and `shared` outlive the runner.
  LookupRunner(boost::asio::ip::tcp::socket& socket, const SessionShared& shared);

  // Answers the request; `owner` (the session) is kept alive until `done`
  // has run, and `handing_off` runs before a lookup goes to a worker. The
  // next Run comes after `done`.
  void Run(Endpoint endpoint, QueryValues query, Body body, std::shared_ptr<void> owner, Done done,
           const std::function<void()>& handing_off);

  // An answer that comes later (an MCP request whose calls run on the
  // workers): the client is watched, its going away cancelling `ctx`, until
  // Complete hands over the answer (on the connection's executor).
  void Await(const Context& ctx, std::shared_ptr<void> owner, Done done);
  void Complete(Response r);

 private:
  struct Job;
  void WatchClient(const std::shared_ptr<void>& owner);
  void PollForClose(const std::shared_ptr<void>& owner);

  boost::asio::ip::tcp::socket& socket_;
  const SessionShared& shared_;
  boost::asio::steady_timer overdue_;  // the deadline of a lookup on a worker
  boost::asio::steady_timer watch_;    // the next look for a client's close
  // Guards what follows; the watch's handlers and Complete may run on any
  // I/O thread, an answer handed over early on another than Await's.
  std::mutex mu_;
  std::optional<Context> ctx_;     // set while an answer is awaited
  std::uint64_t seq_ = 0;          // tells a lookup's watch from a later one's
  Done done_;                      // set while an answer is awaited
  std::optional<Response> early_;  // handed over before Await
};

}  // namespace quillix::rest
