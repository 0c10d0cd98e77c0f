// The Streamable HTTP transport of MCP at one endpoint: JSON-RPC messages
// POSTed one per request (or as a 2025-03-26 batch), answered with JSON or,
// for a client that takes only an event stream, with one server-sent event;
// 202 for a body of notifications and responses; sessions named by the
// Mcp-Session-Id header, opened by initialize and ended by DELETE. The
// server never sends unasked, so GET (the stream for that) is 405. The HTTP
// server hands each request to /mcp over as an HttpRequest and sends the
// HttpAnswer it gets back; nothing here knows the HTTP library.
//
// Invariants: session ids are 128 bits from the system's secure random
// source, in hex; an id that ended (DELETE, idle expiry, eviction) is
// answered 404 like one never issued; at most max_sessions live at once,
// the one idle longest giving way to a new one, and a session idle for
// session_idle is ended; a Session lives while any call of it runs. Requests
// whose Host is not this server's or whose Origin is another site's are
// refused with 403 before anything else (DNS rebinding: a web page must not
// reach a local server through its visitor's browser).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/context.h"
#include "mcp/server.h"
#include "mcp/session.h"

namespace quillix::mcp {

struct HttpRequest {
  std::string method;  // "POST", "GET", ...
  // Header values; absent fields are nullopt.
  std::optional<std::string> host, origin, accept, content_type, session_id, protocol_version;
  std::string body;
};

struct HttpAnswer {
  unsigned status = 200;
  std::string content_type;  // empty: no body
  std::vector<std::pair<std::string, std::string>> fields;
  std::string body;
};

struct HttpOptions {
  // The host the server listens on, as given: a name that Host may carry
  // besides the loopback names and IP literals.
  std::string listen_host;
  std::chrono::milliseconds session_idle = std::chrono::hours(1);
  std::size_t max_sessions = 4096;
  // How long a call may run on the thread that hands the request over
  // before the runner takes it (Session::set_inline_budget).
  std::chrono::microseconds inline_budget{0};
};

// Whether a Host header names this server: localhost, an IP literal, or the
// listen host, with an optional port.
bool HostAllowed(std::string_view host, std::string_view listen_host);

// Whether an Origin header is this server's own origin as the request
// addressed it (http or https, then exactly the Host). "null" is not.
bool OriginAllowed(std::string_view origin, std::string_view host);

class HttpTransport {
 public:
  // Gets the answer of a request that was not answered at once; called once,
  // from any thread.
  using Done = std::function<void(HttpAnswer)>;
  // An answer to come through Done; cancelling `ctx` (the client went away)
  // cancels the request's calls.
  struct Pending {
    Context ctx;
  };

  // `run` queues the tool calls (see Session). `server` must outlive this.
  HttpTransport(const Server& server, Session::Runner run, HttpOptions options = {});
  ~HttpTransport();  // ends every session
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  std::variant<HttpAnswer, Pending> Handle(HttpRequest req, Done done);

  // Ends every session, cancelling their calls; later requests find none.
  void EndAll();
  // Ends the sessions idle for session_idle (requests do it as they come).
  void ExpireIdle();

  std::size_t session_count() const;

 private:
  struct Entry;
  struct Exchange;
  using Clock = std::chrono::steady_clock;

  std::variant<HttpAnswer, Pending> Post(HttpRequest& req, Done done);
  HttpAnswer Delete(const HttpRequest& req);
  // The live session of that id, marked busy; null when unknown or ended.
  std::shared_ptr<Entry> Acquire(const std::string& id);
  void Release(Entry& entry);
  // A new session, marked busy; null when every one is busy and no more fit.
  std::shared_ptr<Entry> Open();
  void End(const std::shared_ptr<Entry>& entry);  // under mu_
  void Expire(Clock::time_point now);             // under mu_
  std::variant<HttpAnswer, Pending> Exchange(const std::shared_ptr<Entry>& entry, std::string body,
                                             bool stream, Done done);

  const Server& server_;
  Session::Runner run_;
  HttpOptions options_;
  mutable std::mutex mu_;  // guards sessions_, lru_ and each Entry's busy, last_used and place
  std::unordered_map<std::string, std::shared_ptr<Entry>> sessions_;
  std::list<std::shared_ptr<Entry>> lru_;  // least recently used first
};

}  // namespace quillix::mcp
