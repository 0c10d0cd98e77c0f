// The HTTP server of the API, the page and MCP. I/O threads accept
// connections, read requests and answer the quick lookups themselves; a
// lookup that takes longer than a small budget is run again on a pool of
// workers, so a slow dictionary never holds up accepting or the health check
// for longer than that. MCP tool calls run on the workers.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "mcp/http.h"
#include "mcp/server.h"
#include "rest/api.h"

namespace quillix::rest {

struct ServerOptions {
  // A connection must deliver a complete request head this long after it
  // opens or after its first byte arrives ...
  std::chrono::milliseconds header_timeout = std::chrono::seconds(30);
  // ... and may stay silent between requests (or stall a write) this long.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  std::size_t io_threads = 0;  // 0: one per hardware thread, at least 2
  std::size_t workers = 0;     // the same
  // How long an I/O thread may run a lookup before a stand-in takes over its
  // other work, and try an MCP tool call before a worker runs it again
  // (zero: the workers run every lookup and call).
  std::chrono::microseconds inline_budget = std::chrono::milliseconds(2);
  // When set, MCP is served at /mcp with these tools, their calls run by the
  // workers; it must outlive the server.
  const mcp::Server* mcp = nullptr;
  mcp::HttpOptions mcp_http;
};

class Server {
 public:
  // Binds `address` ("host:port"; an IPv6 host in brackets; an empty host
  // means every interface). `api` must outlive the server.
  static Result<std::unique_ptr<Server>> Listen(const std::string& address, const Api& api,
                                                ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The bound port (useful after binding port 0).
  int port() const;
  // The MCP sessions open at /mcp.
  std::size_t mcp_sessions() const;

  // Serves until the listener fails for good (returned), Stop is called, or
  // `stop_fd` (if >= 0; see StopSignals::fd) becomes readable, which returns
  // the cancellation error. Each time `reload_fd` (if >= 0; see
  // StopSignals::reload_fd) becomes readable it is drained and `reload` runs
  // on a worker, while the server goes on answering.
  Status Serve(int stop_fd = -1, int reload_fd = -1, std::function<void()> reload = {});
  // Makes Serve return; safe from any thread.
  void Stop();

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillix::rest
