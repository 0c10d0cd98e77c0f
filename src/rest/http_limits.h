// The limits the server puts on a request, shared by the server and the
// request fuzzer. Includes Boost.Beast: only for the server's own files.
#pragma once

#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quillix::rest {

// Request line and header fields together.
inline constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// A body up to this size is read and thrown away; a larger or chunked one
// is left unread and the connection closed after the answer.
inline constexpr std::uint64_t kSmallBody = 64 * 1024;

// A body that is read and dropped: the API never looks at request bodies.
struct DiscardBody {
  struct value_type {};
  class reader {
   public:
    template <bool kIsRequest, class Fields>
    reader(boost::beast::http::header<kIsRequest, Fields>&, value_type&) {}
    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }
    template <class Buffers>
    std::size_t put(const Buffers& buffers, boost::beast::error_code& ec) {
      ec = {};
      return boost::asio::buffer_size(buffers);
    }
    void finish(boost::beast::error_code& ec) { ec = {}; }
  };
};

using RequestParser = boost::beast::http::request_parser<DiscardBody>;

// A parser with the server's limits. The body needs none: only a small one
// is ever read. (boost::none would refuse every Content-Length in this
// Beast: it compares the length against the empty optional.)
inline void ApplyLimits(RequestParser& p) {
  p.header_limit(kHeaderLimit);
  p.body_limit(std::numeric_limits<std::uint64_t>::max());
}

// True when the body is read and dropped before answering; false when it
// is left unread and the connection closes after the answer.
inline bool BodyIsSmall(const RequestParser& p) {
  if (p.chunked()) return false;
  const auto len = p.content_length();
  return !len || *len <= kSmallBody;
}

}  // namespace quillix::rest
