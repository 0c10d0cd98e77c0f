/*
 * Carries one connection through its requests: read a head, route it, read the body if the route
 * wants one, answer, then wait for the next request or close. Each step starts an asynchronous
 * operation whose handler holds a shared pointer to the session, which keeps it alive while
 * something is pending. Parser, route and response are members used again for each request, so a
 * step may start only when the one before is done. Lookups go through runner_ and MCP messages
 * through the shared transport, and their answers come back to Send.
 */
#include "rest/session.h"

#include <boost/asio/dispatch.hpp>

#include "rest/page.h"
#include "rest/router.h"

namespace quillix::rest {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::size_t kBufferLimit = 2 * kHeaderLimit + 64 * 1024;
constexpr std::size_t kReadChunk = 4096;
constexpr auto kDrainTime = std::chrono::seconds(1);

// A text sent to /gloss whose client waits for "100 Continue": within the
// size the server reads, so it is asked for.
bool GlossBodyAwaited(const RequestParser& p, const Routed& routed) {
  // A chunked body announces no length to hold against the limit, so it is not asked for here.
  if (p.chunked() || !ExpectsContinue(p)) return false;
  const auto len = p.content_length();
  if (!len || *len > kSmallBody || *len == 0) return false;
  return routed.endpoint && routed.endpoint->op && routed.endpoint->op->answer == ops::Answer::kWords;
}

bool HeadTooLarge(beast::error_code ec) {
  return ec == http::error::header_limit || ec == http::error::buffer_overflow;
}

// A request that the parser refused, as opposed to a connection that failed.
bool Malformed(beast::error_code ec) {
  // bad_target only serves to name the category that all of Beast's HTTP errors share. The size
  // limits are in it too, so callers must test for those first or a 431 or 413 would turn into a
  // 400. The two exceptions mean that the client hung up, which leaves nobody to answer.
  return ec.category() == http::make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

Session::Session(net::ip::tcp::socket&& socket, const SessionShared& shared)
    : stream_(std::move(socket)), buffer_(kBufferLimit), shared_(shared), runner_(stream_.socket(), shared) {}

void Session::Start() {
  // Moves onto the connection's strand before touching the stream. shared_from_this needs an
  // owning shared pointer, so this cannot happen in the constructor.
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHead(); });
}

// Between requests the connection may stay silent for the idle time; the
// head time-out starts once the next request's first byte is here.
void Session::WaitForRequest() {
  // A client may send its next request without waiting for the answer; its bytes are then already
  // in the buffer, and waiting on the socket could stall until the idle time-out.
  if (buffer_.size() > 0) return ReadHead();
  stream_.expires_after(shared_.options.idle_timeout);
  stream_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            if (ec) return self->Close();
                            self->buffer_.commit(n);
                            self->ReadHead();
                          });
}

void Session::ReadHead() {
  // A parser serves one message only, so each request gets a new one, with its limits set before
  // the first byte is parsed.
  parser_.emplace();
  ApplyLimits(*parser_);
  // This deadline is not renewed for the body: head and body together must arrive within it.
  stream_.expires_after(shared_.options.header_timeout);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
}

void Session::OnHead(beast::error_code ec) {
  // Answers sent before Dispatch has looked at the request use these values: HTTP/1.1, body
  // included, connection closed afterwards.
  keep_alive_ = false;
  version_ = 11;
  head_ = false;
  if (HeadTooLarge(ec)) return Send(TextResponse(431, "431 Request Header Fields Too Large"));
  if (Malformed(ec)) return Send(TextResponse(400, "400 Bad Request"));
  if (ec) return Close();
  if (!HeadIsSound(*parser_)) return Send(TextResponse(400, "400 Bad Request"));
  const auto target = parser_->get().target();
  // Routed before the body is read, because the route decides whether and how to read it.
  routed_ = Route(std::string_view(target.data(), target.size()));
  if (routed_.mcp && shared_.mcp) return ReadMcpBody();
  if (GlossBodyAwaited(*parser_, routed_)) return Continue();
  // A body left unread here stays on the connection; Dispatch sees that the parser is not done and
  // gives up keep-alive.
  if (!BodyIsRead(*parser_) || parser_->is_done()) return Dispatch();
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
}

void Session::Continue() {
  // A member, not a local: the write refers to it until its handler runs.
  continue_ = {};
  continue_.version(parser_->get().version());
  continue_.result(http::status::continue_);
  http::async_write(stream_, continue_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->Close();
    http::async_read(self->stream_, self->buffer_, *self->parser_,
                     [self](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  });
}

// An MCP message is read whole (up to kSmallBody), chunked or not; a client
// that waits for "100 Continue" is told to go on.
void Session::ReadMcpBody() {
  const auto len = parser_->content_length();
  // A declared length is refused before any of the body is read. A chunked body has none, so
  // OnBody gives the same answer when the parser's limit is hit.
  if (len && *len > kSmallBody) return Send(TextResponse(413, "413 Request Entity Too Large"));
  // Comes before the question of 100 Continue: a request without a body has nothing to wait for.
  if (parser_->is_done()) return Dispatch();
  if (ExpectsContinue(*parser_)) return Continue();
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
}

void Session::OnBody(beast::error_code ec) {
  if (ec == http::error::body_limit) return Send(TextResponse(413, "413 Request Entity Too Large"));
  if (Malformed(ec)) return Send(TextResponse(400, "400 Bad Request"));
  if (ec) return Close();
  Dispatch();
}

void Session::Dispatch() {
  const auto& req = parser_->get();
  version_ = req.version();
  head_ = req.method() == http::verb::head;
  // The connection is used again only when the request was read to its end; otherwise the rest of
  // its body would be parsed as the next request.
  keep_alive_ = req.keep_alive() && parser_->is_done();
  Routed& routed = routed_;
  if (routed.mcp) {
    if (shared_.mcp) return RunMcp();
    return Send(TextResponse(404, "404 page not found"));
  }
  // Must come before ServePageFile, which knows the embedded files only.
  if (routed.page_file && *routed.page_file == kPageSettings) return Send(shared_.api.PageSettings());
  if (routed.page_file) {
    // Empty when the header is absent, which ServePageFile takes as no condition.
    const auto etags = req[http::field::if_none_match];
    return Send(ServePageFile(*routed.page_file,
                              std::string_view(req.method_string().data(), req.method_string().size()),
                              std::string_view(etags.data(), etags.size())));
  }
  if (!routed.endpoint) return Send(std::move(routed.answer));
  // Answered on this thread without the runner, so a health check never queues behind lookups.
  if (routed.endpoint->healthz()) {
    return Send(shared_.api.Serve(*routed.endpoint, routed.query, Context::Background()));
  }
  Body body;
  if (routed.endpoint->op && routed.endpoint->op->answer == ops::Answer::kWords) {
    const auto type = req[http::field::content_type];
    body.content_type = std::string(type.data(), type.size());
    if (parser_->is_done()) {
      body.bytes = std::move(parser_->get().body().bytes);
    } else {
      // The body was too large or not asked for; the flag lets the operation tell this from an
      // empty one.
      body.unread = true;
    }
  }
  // No time-out while a worker runs the lookup: the runner watches the
  // client, and the lookup has its deadline.
  runner_.Run(
      *routed.endpoint, std::move(routed.query), std::move(body), shared_from_this(),
      [this](Response r) { Send(std::move(r)); }, [this] { stream_.expires_never(); });
}

namespace {

// Keeps an absent header (nullopt) apart from one sent empty, which indexing the request would
// not.
std::optional<std::string> Field(const http::request<SmallBody>& req, std::string_view name) {
  const auto it = req.find(beast::string_view(name.data(), name.size()));
  if (it == req.end()) return std::nullopt;
  return std::string(it->value());
}

Response FromMcp(mcp::HttpAnswer a) {
  Response r;
  r.status = a.status;
  r.content_type = std::move(a.content_type);
  r.body = std::move(a.body);
  r.fields = std::move(a.fields);
  return r;
}

}  // namespace

// An MCP request answered at once, or later by its calls (run on the
// workers), with the client watched meanwhile like a lookup's.
void Session::RunMcp() {
  auto& req = parser_->get();
  mcp::HttpRequest r{.method = std::string(req.method_string()),
                     .host = Field(req, "Host"),
                     .origin = Field(req, "Origin"),
                     .accept = Field(req, "Accept"),
                     .content_type = Field(req, "Content-Type"),
                     .session_id = Field(req, "Mcp-Session-Id"),
                     .protocol_version = Field(req, "MCP-Protocol-Version"),
                     .body = std::move(req.body().bytes)};
  // The callback may run on a worker, so it only posts to the connection's strand. Since this
  // handler occupies the strand, Complete cannot run before Await below, even if the call finishes
  // at once.
  auto out = shared_.mcp->Handle(
      std::move(r), [self = shared_from_this(), ex = stream_.get_executor()](mcp::HttpAnswer a) {
        net::post(ex, [self, a = std::move(a)]() mutable { self->runner_.Complete(FromMcp(std::move(a))); });
      });
  if (auto* a = std::get_if<mcp::HttpAnswer>(&out)) return Send(FromMcp(std::move(*a)));
  // The client rightly stays silent while its call runs, so the stream's time-out must not end the
  // connection.
  stream_.expires_never();
  runner_.Await(std::get<mcp::HttpTransport::Pending>(out).ctx, shared_from_this(),
                [this](Response r) { Send(std::move(r)); });
}

void Session::Send(Response r) {
  // Cleared because the last answer's headers would otherwise remain. It is a member so that it
  // outlives the write.
  res_ = {};
  res_.version(version_);
  res_.result(r.status);
  if (!r.content_type.empty()) res_.set(http::field::content_type, r.content_type);
  if (!r.location.empty()) res_.set(http::field::location, r.location);
  for (const auto& [name, value] : r.fields) res_.set(name, value);
  if (r.status != 304) res_.content_length(r.body.size());  // a 304 has no body to measure
  // A HEAD answer keeps the length of the body it leaves out: for a file of 1200 bytes it says
  // 1200 and sends none.
  if (!head_) res_.body() = std::move(r.body);
  // Comes after the version is set, since HTTP/1.0 and 1.1 differ in which case needs a Connection
  // header.
  res_.keep_alive(keep_alive_);
  stream_.expires_after(shared_.options.idle_timeout);
  http::async_write(stream_, res_,
                    [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnSent(ec); });
}

void Session::OnSent(beast::error_code ec) {
  if (ec || !keep_alive_) return Close();
  WaitForRequest();
}

// Ends the sending side, then reads and drops what the client still sends
// for a moment, so that unread request bytes do not reset the connection
// before the client has read the answer.
void Session::Close() {
  beast::error_code ignored;
  // The error is ignored because the client may already be gone.
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
  // Set once for the whole drain, so a client that keeps sending is still cut off after a second.
  stream_.expires_after(kDrainTime);
  buffer_.clear();
  Drain();
}

void Session::Drain() {
  // The bytes are never committed, so each round overwrites the same space and the buffer does not
  // grow.
  stream_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            // End of stream and time-out both arrive here; with no new read
                            // started, the last pointer goes and the session is freed.
                            if (ec) return self->stream_.close();
                            self->Drain();
                          });
}

}  // namespace quillix::rest
