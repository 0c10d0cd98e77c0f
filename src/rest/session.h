// One client connection: reads requests one after another (pipelined ones
// included), answers each, and watches the client while a lookup or an MCP
// request runs so that a client that goes away cancels it. A lookup still waiting
// for a worker when its deadline passes is answered then.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/context.h"
#include "mcp/http.h"
#include "rest/api.h"
#include "rest/http_limits.h"
#include "rest/router.h"
#include "rest/server.h"

namespace quillix::rest {

// What every session of one server shares.
struct SessionShared {
  const Api& api;
  boost::asio::thread_pool& workers;
  ServerOptions options;
  mcp::HttpTransport* mcp;  // null: no MCP endpoint
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(boost::asio::ip::tcp::socket&& socket, const SessionShared& shared);
  void Start();

 private:
  void WaitForRequest();
  void ReadHead();
  void OnHead(boost::beast::error_code ec);
  void OnBody(boost::beast::error_code ec);
  void Dispatch();
  struct Job;
  void RunLookup(Endpoint endpoint, QueryValues query, Body body);
  void Continue();
  void ReadMcpBody();
  void RunMcp();
  void WatchClient();
  void PollForClose();
  void OnLookupDone(Response r);
  void Send(Response r);
  void OnSent(boost::beast::error_code ec);
  void Close();
  void Drain();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  Routed routed_;  // the request's, once its head is read
  boost::beast::http::response<boost::beast::http::string_body> res_;
  boost::beast::http::response<boost::beast::http::empty_body> continue_;
  const SessionShared& shared_;
  std::optional<Context> lookup_ctx_;  // set while a lookup runs
  boost::asio::steady_timer overdue_;  // the running lookup's deadline
  boost::asio::steady_timer watch_;    // the next look for a client's close
  std::uint64_t lookup_seq_ = 0;       // tells a lookup's watch from a later one's
  unsigned version_ = 11;
  bool head_ = false;
  bool keep_alive_ = true;
};

}  // namespace quillix::rest
