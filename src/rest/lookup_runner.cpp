#include "rest/lookup_runner.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <cerrno>

namespace quillix::rest {

namespace net = boost::asio;

namespace {

// How often a client that sent more during a lookup is checked for a close.
constexpr auto kClosePoll = std::chrono::milliseconds(100);
// Deadlines further off than this are not watched: a timer cannot hold every
// duration a client may ask for.
constexpr auto kLongestWait = std::chrono::hours(24 * 365);

}  // namespace

// A lookup handed to the workers. Whoever claims it first runs it: a worker,
// or the runner once the deadline has passed while the lookup still waited
// for a worker; with its deadline gone it then fails at once, with the same
// error a worker would give, and no busy worker holds up the answer.
struct LookupRunner::Job {
  Endpoint endpoint;
  QueryValues query;
  Body body;
  Context ctx;
  std::atomic<bool> claimed{false};
};

LookupRunner::LookupRunner(net::ip::tcp::socket& socket, const SessionShared& shared)
    : socket_(socket), shared_(shared), overdue_(socket.get_executor()), watch_(socket.get_executor()) {}

// Most lookups take well under a millisecond: those are answered here on
// the I/O thread, which spares two hand-offs between threads. One that runs
// past the budget (a slow query, a file locked by a writer) goes on here
// against the request's own deadline, and a stand-in serves the other
// connections meanwhile: nothing of it is done twice.
void LookupRunner::Run(Endpoint endpoint, QueryValues query, Body body, std::shared_ptr<void> owner,
                       Done done, const std::function<void()>& handing_off) {
  const Context request =
      Context::Received(Context::Background());  // queued time counts against the deadline
  const Context own = Context::WithTimeout(request, shared_.api.Timeout(query));
  if (shared_.take_over) {
    Response r;
    {
      const TakeOver::Busy busy(*shared_.take_over, socket_.native_handle(), own);
      r = shared_.api.Serve(endpoint, query, own, body);
    }
    return done(std::move(r));
  }
  handing_off();
  auto job = std::make_shared<Job>(endpoint, std::move(query), std::move(body), request);
  {
    std::lock_guard lock(mu_);
    done_ = std::move(done);
    ctx_ = request;
    WatchClient(owner);
  }
  // From the request's arrival, the time of an attempt above included.
  overdue_.expires_at(std::min(*own.Deadline(), Context::Clock::now() + kLongestWait));
  overdue_.async_wait([this, owner, job](boost::system::error_code ec) {
    if (ec || job->claimed.exchange(true)) return;
    Complete(shared_.api.Serve(job->endpoint, job->query, job->ctx, job->body));
  });
  net::post(shared_.workers, [this, owner, ex = socket_.get_executor(), job] {
    if (job->claimed.exchange(true)) return;
    Response r = shared_.api.Serve(job->endpoint, job->query, job->ctx, job->body);
    net::post(ex, [this, owner, r = std::move(r)]() mutable { Complete(std::move(r)); });
  });
}

// The answer may be handed over before Await is called: it then waits here.
void LookupRunner::Await(const Context& ctx, std::shared_ptr<void> owner, Done done) {
  std::unique_lock lock(mu_);
  if (early_) {
    Response r = std::move(*early_);
    early_.reset();
    lock.unlock();
    return done(std::move(r));
  }
  done_ = std::move(done);
  ctx_ = ctx;
  WatchClient(owner);
}

// A connection that becomes readable during a lookup has either closed
// (cancel the lookup) or sent more: its next request, whose bytes stay
// unread for after the answer. Readiness would then be reported at once for
// ever, so from there on the connection is checked for a close now and then.
// Called with mu_ held.
void LookupRunner::WatchClient(const std::shared_ptr<void>& owner) {
  socket_.async_wait(net::ip::tcp::socket::wait_read,
                     [this, owner, seq = seq_](boost::system::error_code ec) {
                       std::lock_guard lock(mu_);
                       if (ec || seq != seq_) return;
                       char byte;
                       const ssize_t n = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                       if (n > 0) return PollForClose(owner);
                       if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                         return WatchClient(owner);
                       ctx_->Cancel();
                     });
}

// Asks the socket whether the client shut its sending side or reset the
// connection, which it tells even with unread bytes queued before the close.
// Called with mu_ held.
void LookupRunner::PollForClose(const std::shared_ptr<void>& owner) {
  pollfd p{socket_.native_handle(), POLLRDHUP, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return ctx_->Cancel();
  watch_.expires_after(kClosePoll);
  watch_.async_wait([this, owner, seq = seq_](boost::system::error_code ec) {
    std::lock_guard lock(mu_);
    if (!ec && seq == seq_) PollForClose(owner);
  });
}

void LookupRunner::Complete(Response r) {
  Done done;
  {
    std::lock_guard lock(mu_);
    if (!done_) {
      early_ = std::move(r);
      return;
    }
    done = std::move(done_);
    done_ = nullptr;
    ctx_.reset();
    ++seq_;
    overdue_.cancel();
    watch_.cancel();
    boost::system::error_code ignored;
    socket_.cancel(ignored);  // ends the watch
  }
  done(std::move(r));
}

}  // namespace quillix::rest
