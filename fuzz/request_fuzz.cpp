// Feeds raw bytes to the server's request handling in-process: the HTTP
// parser with the server's limits (pipelined requests included), the router
// and the query readers, then writes what they read as a JSON answer. Aborts
// when a result breaks its documented shape.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "base/utf8.h"
#include "check.h"
#include "ops/operations.h"
#include "rest/http_limits.h"
#include "rest/params.h"
#include "rest/router.h"

namespace {

using namespace quillix;

using fuzz::Check;

void CheckRedirect(const rest::Response& r) {
  Check(r.location.starts_with('/') && !r.location.starts_with("//"), "redirect leaves the site", r.location);
  Check(r.location.find_first_of("\r\n ") == std::string::npos, "raw bytes in Location", r.location);
  Check(rest::Route(r.location).answer.status != 301, "redirect to an unclean path", r.location);
}

// The readers' results, written and read back as the API writes an answer.
void CheckReaders(const rest::QueryValues& q) {
  const rest::Defaults def{.group = "ko-en"};
  for (const ops::Operation& op : ops::Operations()) {
    if (!op.on(ops::kRest)) continue;
    const ops::Args args = rest::ReadQuery(op, q, def);
    if (op.Find("limit")) Check(args.Int("limit") > 0, "limit not positive");
    Check(args.Duration("timeout").count() > 0, "timeout not positive");
  }
  Check(rest::ResolveTimeout(q, def.timeout).count() > 0, "timeout not positive");
  const std::string term = rest::Trimmed(q, "term");
  Check(utf8::TrimSpace(term) == term, "term not trimmed", term);
  (void)rest::ResolveBool(q.First("ranking"), false);

  rest::Response r;
  rest::WriteApiError(
      r, 500, term + rest::ResolveText(q, "group", def.group) + rest::ResolveText(q, "source_prefix", ""));
  Check(r.body.ends_with("}\n") && !r.body.ends_with("\n\n"), "body without its one newline", r.body);
  const auto doc = nlohmann::json::parse(r.body, nullptr, false);
  Check(!doc.is_discarded() && doc.is_object() && doc.size() == 1, "not a one-key JSON object", r.body);
}

void Serve(std::string_view target) {
  const rest::Routed routed = rest::Route(target);
  if (routed.answer.status == 301) CheckRedirect(routed.answer);
  if (routed.endpoint) CheckReaders(routed.query);
}

// Parses one request from the front of `bytes` as the server does; false
// when the connection would end after it.
bool OneRequest(std::string_view& bytes) {
  rest::RequestParser parser;
  rest::ApplyLimits(parser);
  boost::beast::error_code ec;
  while (!parser.is_header_done()) {
    const std::size_t n = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    bytes.remove_prefix(n);
    if (ec || n == 0) return false;
  }
  if (!rest::HeadIsSound(parser)) return false;
  while (!parser.is_done() && rest::BodyIsRead(parser)) {
    const std::size_t n = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    bytes.remove_prefix(n);
    if (ec || n == 0) return false;
  }
  const auto target = parser.get().target();
  Serve(std::string_view(target.data(), target.size()));
  return parser.is_done() && parser.get().keep_alive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int i = 0; i < 8 && !bytes.empty() && OneRequest(bytes); ++i) {
  }
  return 0;
}
