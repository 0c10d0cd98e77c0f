// One client connection: reads requests one after another (pipelined ones
// included), routes each and answers it: a page file, the router's own
// answer, the API's through the lookup runner (lookup_runner.h), or the MCP
// transport's, with the runner watching the client while it is pending.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>

#include "base/context.h"
#include "mcp/http.h"
#include "rest/api.h"
#include "rest/http_limits.h"
#include "rest/lookup_runner.h"
#include "rest/router.h"
#include "rest/server.h"

namespace quillix::rest {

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
  void Continue();
  void ReadMcpBody();
  void RunMcp();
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
  LookupRunner runner_;
  unsigned version_ = 11;
  bool head_ = false;
  bool keep_alive_ = true;
};

}  // namespace quillix::rest
