#include "rest/server.h"

#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/strconv.h"
#include "rest/session.h"
#include "rest/take_over.h"

namespace quillix::rest {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

std::size_t ThreadCount(std::size_t asked) {
  if (asked > 0) return asked;
  // hardware_concurrency may return 0 when the number is unknown; the lower bound of 2 covers that
  // too.
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

std::string ErrorText(const error_code& ec) {
  // Resolver errors have categories and numbers of their own, so their values must not be read as
  // errno.
  if (ec.category() == boost::system::system_category()) return ErrnoText(ec.value());
  return ec.message();
}

// Accept failures that pass: out of descriptors or memory, or a connection
// that went away before it was accepted.
bool Transient(const error_code& ec) {
  // The numbers mean errno values only in the system category, hence the check on a match: the
  // same number from another category is not transient.
  switch (ec.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case ECONNABORTED:
    case ECONNRESET:
    case EPROTO:
    case EPERM:
    case EINTR:
    case EAGAIN:
    case ETIMEDOUT:
      return ec.category() == boost::system::system_category();
    default:
      return false;
  }
}

struct HostPort {
  std::string host;
  std::string port;
};

// Splits at the last colon: "[::1]:8080" gives host "::1" and port "8080", ":8080" gives an empty
// host. "::1:8080" is refused, because without brackets the end of the host is unclear.
Result<HostPort> SplitAddress(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return Fail("listen tcp " + address + ": missing port in address");
  HostPort hp{address.substr(0, colon), address.substr(colon + 1)};
  if (hp.host.size() >= 2 && hp.host.front() == '[' && hp.host.back() == ']') {
    hp.host = hp.host.substr(1, hp.host.size() - 2);
  } else if (hp.host.find(':') != std::string::npos) {
    return Fail("listen tcp " + address + ": too many colons in address");
  }
  const bool digits = !hp.port.empty() && std::all_of(hp.port.begin(), hp.port.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  // The length is tested before std::stoi, so the number is at most 99999 and cannot overflow.
  if (!digits || hp.port.size() > 5 || std::stoi(hp.port) > 65535)
    return Fail("listen tcp " + address + ": invalid port");
  return hp;
}

}  // namespace

// Members are destroyed in reverse order, so take_over and mcp go before the workers and the I/O
// context they use. Keep ioc ahead of everything built on it.
struct Server::Impl {
  explicit Impl(const Api& api, ServerOptions opts)
      : options(opts),
        workers(ThreadCount(opts.workers)),
        acceptor(ioc),
        backoff(ioc),
        sweep(ioc),
        shared{api, workers, opts, nullptr} {
    if (opts.inline_budget > std::chrono::nanoseconds::zero()) {
      // Each lookup past the budget holds its thread; its stand-in keeps the
      // I/O threads' number up.
      take_over.emplace(ioc, opts.inline_budget, std::max<std::size_t>(16, 4 * ThreadCount(opts.io_threads)));
      // Stays null with a budget of zero, which leaves every lookup to the workers.
      shared.take_over = &*take_over;
    }
    if (opts.mcp) {
      mcp::HttpOptions http = opts.mcp_http;
      http.inline_budget = opts.inline_budget;  // one budget for lookups and tool calls
      mcp.emplace(
          *opts.mcp,
          [this](std::function<void()> task) {
            // Posting never runs the task inside this call, so the calling thread is free again at
            // once.
            net::post(workers, std::move(task));
            return true;
          },
          http);
      shared.mcp = &*mcp;
    }
  }

  Status Bind(const std::string& address);
  void Accept();
  void SweepSessions();
  void OnAccept(const error_code& ec, tcp::socket socket);
  void Fatal(Error e);

  ServerOptions options;
  net::io_context ioc;
  net::thread_pool workers;
  tcp::acceptor acceptor;
  net::steady_timer backoff;
  net::steady_timer sweep;  // ends idle MCP sessions while nobody asks
  std::chrono::milliseconds delay{0};
  SessionShared shared;
  std::optional<mcp::HttpTransport> mcp;  // its sessions end once ~Server joined the workers
  // Destroyed first: its stand-ins end once the I/O context has stopped.
  std::optional<TakeOver> take_over;
  std::mutex mu;
  std::optional<Error> failure;
};

Status Server::Impl::Bind(const std::string& address) {
  auto hp = SplitAddress(address);
  if (!hp) return Fail(hp.error());
  // SplitAddress has checked the port, so std::stoi cannot throw here. The IPv6 wildcard stands
  // unless a host was given.
  tcp::endpoint endpoint(net::ip::address_v6::any(), static_cast<unsigned short>(std::stoi(hp->port)));
  if (!hp->host.empty()) {
    error_code ec;
    tcp::resolver resolver(ioc);
    auto results =
        resolver.resolve(hp->host, hp->port, tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || results.empty()) return Fail("listen tcp: lookup " + hp->host + ": " + ErrorText(ec));
    // Only the first address found is bound, even when the name has several.
    endpoint = results.begin()->endpoint();
  }
  error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (ec && hp->host.empty()) {  // no IPv6: every IPv4 interface then
    endpoint = tcp::endpoint(net::ip::address_v4::any(), endpoint.port());
    acceptor.open(endpoint.protocol(), ec);
  }
  if (ec) return Fail("listen tcp " + address + ": socket: " + ErrorText(ec));
  // With v6_only off, one IPv6 socket takes IPv4 connections as well. Both options must be set
  // before bind to have effect; bind overwrites ec, so a refused option alone does not stop the
  // server.
  if (endpoint.protocol() == tcp::v6() && hp->host.empty()) acceptor.set_option(net::ip::v6_only(false), ec);
  acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (acceptor.bind(endpoint, ec); ec) return Fail("listen tcp " + address + ": bind: " + ErrorText(ec));
  if (acceptor.listen(net::socket_base::max_listen_connections, ec); ec)
    return Fail("listen tcp " + address + ": listen: " + ErrorText(ec));
  return {};
}

// One accept is pending at a time, and OnAccept arms the next. The strand keeps the handlers of
// one connection from running at the same time, though several threads run the I/O context.
void Server::Impl::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](const error_code& ec, tcp::socket socket) {
    OnAccept(ec, std::move(socket));
  });
}

// Idle MCP sessions end within a quarter of their idle time (at most a
// minute) after it, even when no request comes to end them.
void Server::Impl::SweepSessions() {
  // An idle time of 20 s is swept every 5 s; one of 30 minutes would give 7.5 minutes and is cut
  // to one.
  const auto every = std::clamp<std::chrono::milliseconds>(
      options.mcp_http.session_idle / 4, std::chrono::milliseconds(10), std::chrono::minutes(1));
  sweep.expires_after(every);
  sweep.async_wait([this](const error_code& ec) {
    if (ec) return;
    // mcp is set here, since Serve starts the sweep only when it is.
    mcp->ExpireIdle();
    SweepSessions();
  });
}

// Out of descriptors the listener waits, 5 ms doubling up to 1 s, and tries
// again: connections that close in the meantime free what it needs.
void Server::Impl::OnAccept(const error_code& ec, tcp::socket socket) {
  // The acceptor was closed or cancelled, so no further accept is armed.
  if (ec == net::error::operation_aborted) return;
  if (!ec) {
    // A success ends the back-off, so the next shortage starts at 5 ms again.
    delay = std::chrono::milliseconds(0);
    // Nothing here keeps the session: it lives through the pointers its own pending handlers hold.
    std::make_shared<Session>(std::move(socket), shared)->Start();
    return Accept();
  }
  if (!Transient(ec)) return Fatal(Error("accept tcp: " + ErrorText(ec)));
  // From 0 the waits run 5, 10, 20, 40 and so on to 640, then stay at 1000 ms.
  delay = std::clamp(delay * 2, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
  backoff.expires_after(delay);
  backoff.async_wait([this](const error_code&) { Accept(); });
}

void Server::Impl::Fatal(Error e) {
  {
    std::lock_guard lock(mu);
    // The first reason wins; a stop signal that follows a listener failure does not hide it.
    if (!failure) failure = std::move(e);
  }
  ioc.stop();
}

Result<std::unique_ptr<Server>> Server::Listen(const std::string& address, const Api& api,
                                               ServerOptions options) {
  auto impl = std::make_unique<Impl>(api, options);
  if (auto st = impl->Bind(address); !st) return Fail(st.error());
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() {
  // The order matters: with the I/O context stopped no session posts new work, EndAll then cuts
  // running calls short, and join waits for the tasks left while the members they use still exist.
  impl_->ioc.stop();
  if (impl_->mcp) impl_->mcp->EndAll();  // its calls stop instead of running to their deadlines
  impl_->workers.join();
}

int Server::port() const { return impl_->acceptor.local_endpoint().port(); }

std::size_t Server::mcp_sessions() const { return impl_->mcp ? impl_->mcp->session_count() : 0; }

namespace {

// Waits for `fd` to become readable, drains it and posts `reload` to the
// workers, again and again until the I/O context stops.
void WatchReloads(net::posix::stream_descriptor& fd, net::thread_pool& workers,
                  std::function<void()> reload) {
  fd.async_wait(net::posix::descriptor_base::wait_read,
                [&fd, &workers, reload = std::move(reload)](const error_code& ec) mutable {
                  if (ec) return;
                  char drain[64];
                  // Needs a non-blocking descriptor: the loop ends when read finds nothing more,
                  // where a blocking one would hold the I/O thread.
                  while (read(fd.native_handle(), drain, sizeof drain) > 0) {
                  }
                  // Posted once per drain, so several bytes that arrived together cause one
                  // reload. This is a copy, because the next round of watching takes reload
                  // itself.
                  net::post(workers, reload);
                  WatchReloads(fd, workers, std::move(reload));
                });
}

}  // namespace

Status Server::Serve(int stop_fd, int reload_fd, std::function<void()> reload) {
  // Holds for the whole process: a write to a peer that has gone then fails with EPIPE instead of
  // ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  // The descriptor closes its own copy of stop_fd.
  std::optional<net::posix::stream_descriptor> stop;
  if (stop_fd >= 0) {
    const int fd = dup(stop_fd);
    if (fd < 0) return Fail("watch stop signals: " + ErrnoText(errno));
    stop.emplace(impl_->ioc, fd);
    stop->async_wait(net::posix::descriptor_base::wait_read, [this](const error_code& ec) {
      // The byte is left unread, so stop_fd stays readable for its owner.
      if (!ec) impl_->Fatal(CanceledError());
    });
  }
  std::optional<net::posix::stream_descriptor> reloads;
  if (reload_fd >= 0 && reload) {
    const int fd = dup(reload_fd);
    if (fd < 0) return Fail("watch reload signals: " + ErrnoText(errno));
    reloads.emplace(impl_->ioc, fd);
    // WatchReloads relies on this. The flag belongs to the open file that dup shares, so the
    // caller's reload_fd becomes non-blocking too.
    reloads->non_blocking(true);
    WatchReloads(*reloads, impl_->workers, std::move(reload));
  }
  // Work must be pending before any thread calls run, which returns at once when there is none.
  impl_->Accept();
  if (impl_->mcp) impl_->SweepSessions();
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is one of the I/O threads: 4 asked for means 3
  // started here.
  for (std::size_t i = 1; i < ThreadCount(impl_->options.io_threads); ++i)
    threads.emplace_back([this] { impl_->ioc.run(); });
  impl_->ioc.run();
  // stop and reloads are locals that handlers refer to, so every I/O thread must end before this
  // function returns.
  for (auto& t : threads) t.join();
  std::lock_guard lock(impl_->mu);
  // Empty after a plain Stop, which therefore counts as success.
  if (impl_->failure) return Fail(*impl_->failure);
  return {};
}

// Ends only the I/O side; the workers are joined in the destructor. Nothing restarts the context,
// so a later Serve would return without serving.
void Server::Stop() { impl_->ioc.stop(); }

}  // namespace quillix::rest
