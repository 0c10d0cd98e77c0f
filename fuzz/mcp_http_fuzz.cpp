// Feeds arbitrary requests to the MCP endpoint's transport (method, the
// headers it reads and the body), after a session was opened, with tool
// calls run at once, and aborts when an answer has a status the transport
// does not give, a body that is not the JSON (or the one event) its type
// says, a body on a 202, a session id anywhere but on a successful answer,
// or is left pending.
//
// Input: fields separated by line feeds: method, Host, Origin, Accept,
// Content-Type, Mcp-Session-Id, MCP-Protocol-Version, then the body (the
// rest). "~" leaves a header out; "@" as the session id is the open one.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "check.h"
#include "mcp/http.h"

namespace {

using namespace quillix;
using fuzz::Check;

const mcp::Server& StubServer() {
  static const mcp::Server* server = [] {
    auto* s = new mcp::Server("fuzz", "1");
    s->AddTool({.name = "echo", .description = "Echo.", .params = {}, .annotations = {}},
               [](const Context&, const nlohmann::json& args) {
                 std::string text;
                 AppendJsonValue(text, nlohmann::json{{"args", args}}, mcp::kWireJson);
                 return mcp::JsonResult(std::move(text));
               });
    return s;
  }();
  return *server;
}

void CheckJson(std::string_view body, const char* what) {
  const auto v = nlohmann::json::parse(body, nullptr, false);
  Check(!v.is_discarded() && (v.is_object() || v.is_array()), what, body);
}

void CheckAnswer(const mcp::HttpAnswer& a) {
  static const std::set<unsigned> kStatuses = {200, 202, 400, 403, 404, 405, 406, 413, 415, 503};
  Check(kStatuses.contains(a.status), "unexpected status", std::to_string(a.status));
  if (a.status == 202) Check(a.body.empty() && a.content_type.empty(), "a body on 202", a.body);
  if (a.content_type == "application/json") CheckJson(a.body, "body is no JSON");
  if (a.content_type == "text/event-stream") {
    constexpr std::string_view kStart = "event: message\ndata: ";
    Check(a.body.starts_with(kStart) && a.body.ends_with("\n\n"), "malformed event", a.body);
    CheckJson(std::string_view(a.body).substr(kStart.size(), a.body.size() - kStart.size() - 2),
              "event data is no JSON");
  }
  for (const auto& [name, value] : a.fields) {
    if (name != "Mcp-Session-Id") continue;
    Check(a.status == 200 && value.size() == 32 &&
              value.find_first_not_of("0123456789abcdef") == std::string::npos,
          "session id on a failed answer or malformed", value);
  }
}

mcp::HttpAnswer Answer(mcp::HttpTransport& t, mcp::HttpRequest req) {
  auto out = t.Handle(std::move(req), [](mcp::HttpAnswer) { Check(false, "answered later"); });
  auto* a = std::get_if<mcp::HttpAnswer>(&out);
  Check(a != nullptr, "left pending though its calls ran at once");
  return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  while (fields.size() < 7) {
    const std::size_t nl = in.find('\n');
    fields.push_back(in.substr(0, nl));
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  }
  mcp::HttpTransport transport(StubServer(),
                               [](std::function<void()> task) {
                                 task();
                                 return true;
                               },
                               {.listen_host = "dict.example", .max_sessions = 4});
  const mcp::HttpAnswer opened = Answer(
      transport,
      {.method = "POST",
       .host = "localhost",
       .content_type = "application/json",
       .body =
           R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"});
  Check(opened.status == 200 && opened.fields.size() == 1, "initialize failed", opened.body);
  const std::string id = opened.fields[0].second;

  const auto header = [&](std::size_t i) -> std::optional<std::string> {
    if (fields[i] == "~") return std::nullopt;
    if (i == 5 && fields[i] == "@") return id;
    return std::string(fields[i]);
  };
  const mcp::HttpAnswer a = Answer(transport, {.method = std::string(fields[0]),
                                               .host = header(1),
                                               .origin = header(2),
                                               .accept = header(3),
                                               .content_type = header(4),
                                               .session_id = header(5),
                                               .protocol_version = header(6),
                                               .body = std::string(in)});
  CheckAnswer(a);
  Check(transport.session_count() <= 4, "more sessions than allowed");
  return 0;
}
