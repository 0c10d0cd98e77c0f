// The limits and framing rules the server puts on a request, shared by the
// server and the request fuzzer. Includes Boost.Beast: only for the server's
// own files.
#pragma once

#include <algorithm>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace quillix::rest {

// Request line and header fields together.
inline constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// A body up to this size is read (kept for /gloss and /mcp, thrown away
// elsewhere); a larger or chunked one is left unread and the connection
// closed after the answer, except on /mcp, which reads a chunked body up to
// this size and refuses a larger one.
inline constexpr std::uint64_t kSmallBody = 64 * 1024;

// A body of at most kSmallBody bytes, kept: /gloss reads its text from it,
// /mcp its message, the other routes never look at it.
struct SmallBody {
  struct value_type {
    std::string bytes;
  };
  class reader {
   public:
    template <bool kIsRequest, class Fields>
    reader(boost::beast::http::header<kIsRequest, Fields>&, value_type& v) : v_(v) {}
    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }
    template <class Buffers>
    std::size_t put(const Buffers& buffers, boost::beast::error_code& ec) {
      ec = {};
      const std::size_t n = boost::asio::buffer_size(buffers);
      if (v_.bytes.size() + n > kSmallBody) {
        ec = boost::beast::http::error::body_limit;
        return 0;
      }
      for (const auto& b : boost::beast::buffers_range_ref(buffers))
        v_.bytes.append(static_cast<const char*>(b.data()), b.size());
      return n;
    }
    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& v_;
  };
};

using RequestParser = boost::beast::http::request_parser<SmallBody>;

// A parser with the server's limits. The body needs none: only a small one
// is ever read. (boost::none would refuse every Content-Length in this
// Beast: it compares the length against the empty optional.)
inline void ApplyLimits(RequestParser& p) {
  p.header_limit(kHeaderLimit);
  p.body_limit(std::numeric_limits<std::uint64_t>::max());
}

// False when a request head that parsed must still be refused (400, then
// close): a Transfer-Encoding that the parser does not take for a chunked
// body (a last coding other than chunked, or chunked twice) leaves the
// body's length unknown, and reading the request as bodiless would serve the
// body as the next request (RFC 9112 6.3); an HTTP/1.1 request names its
// Host exactly once, and no request names it twice (RFC 9112 3.2).
inline bool HeadIsSound(const RequestParser& p) {
  const auto& req = p.get();
  if (req.count(boost::beast::http::field::transfer_encoding) > 0 && !p.chunked()) return false;
  const std::size_t hosts = req.count(boost::beast::http::field::host);
  return hosts == 1 || (hosts == 0 && req.version() < 11);
}

// True when the client waits for "100 Continue" before it sends the body.
inline bool ExpectsContinue(const RequestParser& p) {
  const auto [first, last] = p.get().equal_range(boost::beast::http::field::expect);
  return std::any_of(first, last,
                     [](const auto& f) { return boost::beast::iequals(f.value(), "100-continue"); });
}

// True when the body is read and dropped before answering; false when it
// is left unread and the connection closes after the answer: a large or
// chunked body, or one the client holds back until it hears "100 Continue"
// (it gets the final answer at once instead, as RFC 9110 10.1.1 allows).
inline bool BodyIsRead(const RequestParser& p) {
  if (p.chunked() || ExpectsContinue(p)) return false;
  const auto len = p.content_length();
  return !len || *len <= kSmallBody;
}

}  // namespace quillix::rest
