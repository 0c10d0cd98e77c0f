/*
 * Checks each HTTP request, feeds its body to a session as one line and turns what the session
 * writes back into an HTTP answer. Handle refuses foreign hosts and origins; Post then opens a
 * session for initialize or acquires the named one, and Exchange runs the line. Exchange returns
 * the answer itself when the reply has finished by the time HandleLine returns, else a Pending
 * whose Done fires later. The map and the list of sessions change together under mu_. Open and
 * Acquire raise an entry's busy count and the reply's done callback lowers it, so these must stay
 * paired.
 */
#include "mcp/http.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "base/utf8.h"
#include "mcp/jsonrpc.h"
#include "mcp/lifecycle.h"

namespace quillix::mcp {

struct HttpTransport::Entry {
  std::string id;
  std::unique_ptr<Session> session;
  std::mutex line_mu;  // one line at a time into the session
  // Guarded by the transport's mu_:
  std::size_t busy = 0;  // requests in flight
  // Renewed when a request takes the session and again when its reply is done, so the time a call
  // runs does not count as idle.
  Clock::time_point last_used;
  std::list<std::shared_ptr<Entry>>::iterator place;
  // Set by End under mu_ and read once an answer is ready: a call whose session ended meanwhile
  // gets 404 instead of its result.
  bool ended = false;
};

// One POST's answer on its way: the one answer its body gets (a message or
// a batch), and whether the session ended meanwhile.
struct HttpTransport::Exchange {
  HttpTransport* transport;
  std::shared_ptr<Entry> entry;  // keeps the session alive while its calls run
  bool stream = false;
  std::mutex mu;  // guards the rest
  std::string answer;
  // Kept apart from `answer`, because an empty answer is a valid end (202) and cannot stand for
  // "not yet".
  bool finished = false;
  Done done;  // set once the request was left pending
};

namespace {

using namespace std::string_view_literals;

// Codes of the errors this transport answers on its own, as the SDKs use them.
constexpr int kBadRequest = -32000;
constexpr int kSessionNotFound = -32001;

HttpAnswer JsonAnswer(unsigned status, std::string body) {
  return HttpAnswer{
      .status = status, .content_type = "application/json", .fields = {}, .body = std::move(body)};
}

HttpAnswer ErrorAnswer(unsigned status, int code, std::string_view message) {
  return JsonAnswer(status, jsonrpc::EncodeError(nullptr, code, message));
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The media types of a header value (Accept, Content-Type), lower-cased,
// without their parameters; those given q=0 are left out.
std::vector<std::string> MediaTypes(std::string_view value) {
  std::vector<std::string> out;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? ""sv : value.substr(comma + 1);
    const std::size_t semi = item.find(';');
    std::string params = AsciiLower(semi == std::string_view::npos ? ""sv : item.substr(semi));
    std::erase(params, ' ');
    if (const std::size_t q = params.find(";q="); q != std::string::npos) {
      // Without a further parameter find gives npos, which less q + 3 still exceeds what is left,
      // so substr runs to the end.
      const std::string_view weight = std::string_view(params).substr(q + 3, params.find(';', q + 1) - q - 3);
      if (weight.find_first_not_of("0.") == std::string_view::npos) continue;  // q=0: not acceptable
    }
    const std::string_view type = utf8::TrimSpace(item.substr(0, semi));
    if (!type.empty()) out.push_back(AsciiLower(type));
  }
  return out;
}

bool Has(const std::vector<std::string>& types, std::string_view t) {
  return std::find(types.begin(), types.end(), t) != types.end();
}

// The host of "host[:port]" (an IPv6 literal keeps its brackets), or
// nullopt when the port is not digits.
std::optional<std::string_view> HostOf(std::string_view authority) {
  // "[::1]:8080" splits into "[::1]" and ":8080". An unbracketed "::1" is cut at its first colon,
  // leaving ":1" as the port, and is refused; so is "localhost:" with its empty port.
  std::string_view host = authority, port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    port = authority.substr(close + 1);
    if (!port.empty() && !port.starts_with(':')) return std::nullopt;
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  return host;
}

bool IsIpLiteral(std::string_view host) {
  unsigned char buf[16];
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    return inet_pton(AF_INET6, inner.c_str(), buf) == 1;
  }
  const std::string s(host);
  return inet_pton(AF_INET, s.c_str(), buf) == 1;
}

// 128 bits from the kernel's secure random source, as 32 hex digits; empty
// when the source fails.
std::string NewSessionId() {
  std::array<unsigned char, 16> bytes;
  std::size_t got = 0;
  // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from what it
  // has until all 16 are filled.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 15]);
  }
  return id;
}

// Whether the body is one initialize request (what opens a session).
bool IsInitialize(const std::string& body) {
  const auto value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return false;
  const auto method = value.find("method");
  return method != value.end() && *method == "initialize" && value.contains("id");
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// An answer that reports a body no request could be read from (its error
// has no id): the request as a whole is refused.
bool IsUnreadable(std::string_view answer) {
  // Matches the exact bytes that Encode in jsonrpc.cpp writes for an error with a null id, so the
  // member order there cannot change alone. A batch's answer, being an array, does not match.
  return answer.starts_with(R"({"id":null,"jsonrpc":"2.0","error":)");
}

}  // namespace

bool HostAllowed(std::string_view host, std::string_view listen_host) {
  const auto name = HostOf(host);
  if (!name) return false;
  const std::string lower = AsciiLower(*name);
  // DNS rebinding needs a name, so a literal address is accepted whatever the listen host is.
  if (lower == "localhost" || IsIpLiteral(lower)) return true;
  const std::string listen = AsciiLower(utf8::TrimSpace(listen_host));
  // Without the test for an empty listen host, a Host of "[]" would pass HostOf and equal the
  // bracketed empty name.
  return !listen.empty() && (lower == listen || lower == "[" + listen + "]");
}

bool OriginAllowed(std::string_view origin, std::string_view host) {
  const std::string lower = AsciiLower(origin);
  std::string_view rest = lower;
  if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else {
    return false;
  }
  return !rest.empty() && rest == AsciiLower(host);
}

HttpTransport::HttpTransport(const Server& server, Session::Runner run, HttpOptions options)
    : server_(server), run_(std::move(run)), options_(std::move(options)) {}

HttpTransport::~HttpTransport() { EndAll(); }

void HttpTransport::EndAll() {
  std::lock_guard lock(mu_);
  while (!lru_.empty()) End(lru_.front());
}

void HttpTransport::ExpireIdle() {
  const auto now = Clock::now();
  std::lock_guard lock(mu_);
  Expire(now);
}

std::size_t HttpTransport::session_count() const {
  std::lock_guard lock(mu_);
  return sessions_.size();
}

std::variant<HttpAnswer, HttpTransport::Pending> HttpTransport::Handle(HttpRequest req, Done done) {
  if (!req.host || !HostAllowed(*req.host, options_.listen_host))
    return ErrorAnswer(403, kBadRequest, "Forbidden: Host not allowed");
  // Must follow the Host check, which has returned already if req.host holds no value.
  if (req.origin && !OriginAllowed(*req.origin, *req.host))
    return ErrorAnswer(403, kBadRequest, "Forbidden: Origin not allowed");
  if (req.method == "POST") return Post(req, std::move(done));
  if (req.method == "DELETE") return Delete(req);
  HttpAnswer a = ErrorAnswer(405, kBadRequest, "Method not allowed: this server sends nothing unasked");
  a.fields.emplace_back("Allow", "POST, DELETE");
  return a;
}

std::variant<HttpAnswer, HttpTransport::Pending> HttpTransport::Post(HttpRequest& req, Done done) {
  if (!req.content_type || !Has(MediaTypes(*req.content_type), "application/json"))
    return ErrorAnswer(415, kBadRequest, "Unsupported Media Type: Content-Type must be application/json");
  // A client must take both forms; one that names only one gets that one.
  const std::vector<std::string> accepted = MediaTypes(req.accept.value_or("*/*"));
  const bool json =
      Has(accepted, "application/json") || Has(accepted, "application/*") || Has(accepted, "*/*");
  // JSON wins when both are allowed: "application/json, text/event-stream" leaves `stream` false.
  const bool stream = !json && (Has(accepted, "text/event-stream") || Has(accepted, "text/*"));
  if (!json && !stream)
    return ErrorAnswer(406, kBadRequest,
                       "Not Acceptable: Accept must allow application/json or text/event-stream");
  // ParseLine takes a blank line as Ignored rather than as an error, so a blank body has to be
  // refused here.
  if (IsBlank(req.body))
    return ErrorAnswer(400, jsonrpc::kParseError, jsonrpc::StandardMessage(jsonrpc::kParseError));

  if (!req.session_id) {
    if (!IsInitialize(req.body)) {
      // Parsed again only to choose the error: a broken body such as "{" is a parse error, while
      // valid JSON that is no initialize request lacks its session header.
      const auto value = nlohmann::json::parse(req.body, nullptr, false);
      if (value.is_discarded())
        return ErrorAnswer(400, jsonrpc::kParseError, jsonrpc::StandardMessage(jsonrpc::kParseError));
      return ErrorAnswer(400, kBadRequest, "Bad Request: Mcp-Session-Id header is required");
    }
    auto entry = Open();
    if (!entry) return ErrorAnswer(503, kBadRequest, "Service Unavailable: too many sessions");
    auto answer = Exchange(entry, std::move(req.body), stream, nullptr);
    HttpAnswer& a = std::get<HttpAnswer>(answer);  // initialize is answered at once
    std::lock_guard lock(mu_);
    if (entry->session->version().empty()) {
      End(entry);  // the handshake failed: no session
    } else {
      a.fields.emplace_back("Mcp-Session-Id", entry->id);
    }
    return answer;
  }
  // Comes before Acquire because only a reply's done callback lowers the busy count: returning an
  // error after Acquire would leave the session busy for good. An absent header is accepted.
  if (req.protocol_version && std::find(kHttpProtocolVersions.begin(), kHttpProtocolVersions.end(),
                                        *req.protocol_version) == kHttpProtocolVersions.end()) {
    std::string supported;
    for (std::string_view v : kHttpProtocolVersions)
      supported.append(supported.empty() ? "" : ", ").append(v);
    return ErrorAnswer(400, kBadRequest,
                       "Bad Request: Unsupported protocol version (supported versions: " + supported + ")");
  }
  auto entry = Acquire(*req.session_id);
  if (!entry) return ErrorAnswer(404, kSessionNotFound, "Session not found");
  return Exchange(entry, std::move(req.body), stream, std::move(done));
}

HttpAnswer HttpTransport::Delete(const HttpRequest& req) {
  if (!req.session_id) return ErrorAnswer(400, kBadRequest, "Bad Request: Mcp-Session-Id header is required");
  std::lock_guard lock(mu_);
  auto it = sessions_.find(*req.session_id);
  if (it == sessions_.end()) return ErrorAnswer(404, kSessionNotFound, "Session not found");
  End(it->second);
  return HttpAnswer{.status = 200, .content_type = {}, .fields = {}, .body = {}};
}

namespace {

HttpAnswer Finished(bool ended, bool stream, std::string answer) {
  // The order matters: an ended session gives 404 whatever was answered, and an empty answer must
  // become 202 before the body is looked at. An unreadable body is answered as JSON with 400 even
  // to a client that asked for an event stream.
  if (ended) return ErrorAnswer(404, kSessionNotFound, "Session not found");
  if (answer.empty()) return HttpAnswer{.status = 202, .content_type = {}, .fields = {}, .body = {}};
  if (IsUnreadable(answer)) return JsonAnswer(400, std::move(answer));
  if (!stream) return JsonAnswer(200, std::move(answer));
  HttpAnswer a{.status = 200,
               .content_type = "text/event-stream",
               .fields = {{"Cache-Control", "no-cache"}},
               .body = "event: message\ndata: "};
  // One data line is enough because an encoded message holds no line feed; the blank line ends the
  // event.
  a.body.append(answer).append("\n\n");
  return a;
}

}  // namespace

std::variant<HttpAnswer, HttpTransport::Pending> HttpTransport::Exchange(const std::shared_ptr<Entry>& entry,
                                                                         std::string body, bool stream,
                                                                         Done done) {
  // `struct` is needed since the member function Exchange hides the type of the same name.
  auto ex = std::make_shared<struct Exchange>();
  ex->transport = this;
  ex->entry = entry;
  ex->stream = stream;
  auto reply = std::make_shared<Session::Reply>();
  reply->write = [ex](std::string_view message) {
    std::lock_guard lock(ex->mu);
    ex->answer.assign(message);
  };
  reply->done = [ex] {
    // Runs before the early return below, so the busy count drops whether or not a Done is
    // waiting. It gives mu_ back before ex->mu is locked, and the two are not held together.
    ex->transport->Release(*ex->entry);
    Done later;
    std::string answer;
    {
      std::lock_guard lock(ex->mu);
      ex->finished = true;
      // With no Done stored, Exchange has yet to make its own check; it will find `finished` set
      // and return the answer itself.
      if (!ex->done) return;
      later = std::move(ex->done);
      answer = std::move(ex->answer);
    }
    bool ended;
    {
      std::lock_guard lock(ex->transport->mu_);
      ended = ex->entry->ended;
    }
    later(Finished(ended, ex->stream, std::move(answer)));
  };
  // The reply may finish inside HandleLine, and its callbacks then lock mu_ and ex->mu while
  // line_mu is held. So neither may be held at this point, and line_mu must not be taken under
  // either.
  std::unique_lock line_lock(entry->line_mu);
  const Context ctx = entry->session->LineContext();
  entry->session->HandleLine(body, std::move(reply), ctx);
  line_lock.unlock();
  std::string answer;
  {
    // One lock covers both the test and the storing of Done: the callback has either finished, and
    // its answer is returned here, or will find Done later. Done may even run before the caller
    // has received the Pending.
    std::lock_guard lock(ex->mu);
    if (!ex->finished) {
      ex->done = std::move(done);
      return Pending{ctx};
    }
    answer = std::move(ex->answer);
  }
  bool ended;
  {
    std::lock_guard lock(mu_);
    ended = entry->ended;
  }
  return Finished(ended, stream, std::move(answer));
}

std::shared_ptr<HttpTransport::Entry> HttpTransport::Acquire(const std::string& id) {
  const auto now = Clock::now();
  std::lock_guard lock(mu_);
  // Done before the lookup, so that a request cannot revive a session that has been idle too long.
  Expire(now);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  std::shared_ptr<Entry> entry = it->second;
  // Raised under the same lock as the lookup; otherwise another thread could expire or evict the
  // session in between.
  ++entry->busy;
  entry->last_used = now;
  lru_.splice(lru_.end(), lru_, entry->place);
  return entry;
}

void HttpTransport::Release(Entry& entry) {
  std::lock_guard lock(mu_);
  --entry.busy;
  entry.last_used = Clock::now();
}

std::shared_ptr<HttpTransport::Entry> HttpTransport::Open() {
  std::string id = NewSessionId();
  if (id.empty()) return nullptr;
  auto entry = std::make_shared<Entry>();
  entry->id = id;
  entry->session = std::make_unique<Session>(server_, nullptr, run_, kHttpProtocolVersions);
  entry->session->set_inline_budget(options_.inline_budget);
  const auto now = Clock::now();
  std::lock_guard lock(mu_);
  Expire(now);
  // The new session is not counted yet, hence >=: at a limit of 4096 with 4096 live, one is ended
  // to make room. Sessions with requests in flight are passed over, and if all are busy the caller
  // answers 503.
  if (sessions_.size() >= options_.max_sessions) {
    auto idle = std::find_if(lru_.begin(), lru_.end(), [](const auto& e) { return e->busy == 0; });
    if (idle == lru_.end()) return nullptr;
    End(*idle);
  }
  entry->busy = 1;
  entry->last_used = now;
  entry->place = lru_.insert(lru_.end(), entry);
  sessions_.emplace(std::move(id), entry);
  return entry;
}

// Calls still running keep the entry and its session alive through their Exchange, and learn from
// `ended` that the session is gone. Later lookups miss it, as it leaves both containers here.
void HttpTransport::End(const std::shared_ptr<Entry>& entry) {
  std::shared_ptr<Entry> keep = entry;  // `entry` may be the list's own element
  keep->ended = true;
  keep->session->Stop();
  sessions_.erase(keep->id);
  lru_.erase(keep->place);
}

void HttpTransport::Expire(Clock::time_point now) {
  while (!lru_.empty()) {
    const std::shared_ptr<Entry>& oldest = lru_.front();
    // An entry idle for exactly session_idle is ended. `now` may be read before the lock and so be
    // earlier than last_used; the difference is then negative and the entry stays.
    if (oldest->busy > 0 || now - oldest->last_used < options_.session_idle) break;
    End(oldest);
  }
}

}  // namespace quillix::mcp
