// Feeds arbitrary lines to the JSON-RPC line handler, with one tool that
// reads its arguments with every reader, and aborts when an answer is not
// one line of JSON, names no id, escapes <, > or & in no way, or leaves a
// request unanswered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/arguments.h"
#include "mcp/session.h"

namespace {

using quillix::mcp::ToolResult;

[[noreturn]] void Die(const char* problem, std::string_view answer) {
  std::fprintf(stderr, "%s: %.*s\n", problem, static_cast<int>(answer.size()), answer.data());
  std::abort();
}

ToolResult Stub(const quillix::Context& ctx, const nlohmann::json& args) {
  namespace mcp = quillix::mcp;
  auto term = mcp::RequiredString(args, "term");
  if (!term) return mcp::ErrorResult("stub requires term", term.error());
  nlohmann::json out = {{"term", *term},
                        {"group", mcp::StringOr(args, "group", "ko-en")},
                        {"limit", mcp::IntOr(args, "limit", 20)},
                        {"ranking", mcp::BoolOr(args, "ranking", false)},
                        {"args", args},
                        {"live", !ctx.Done()}};
  return mcp::JsonResult(std::move(out));
}

const quillix::mcp::Server& StubServer() {
  static const quillix::mcp::Server* server = [] {
    auto* s = new quillix::mcp::Server("fuzz", "1");
    s->AddTool({.name = "stub", .description = "Stub.", .params = {}, .annotations = {}}, Stub);
    return s;
  }();
  return *server;
}

void CheckAnswer(std::string_view answer) {
  if (answer.find_first_of("\n<>&") != std::string_view::npos) Die("raw byte in answer", answer);
  const auto v = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
  if (!v.is_object() || v.value("jsonrpc", "") != "2.0" || !v.contains("id")) Die("malformed answer", answer);
  if (v.contains("result") == v.contains("error")) Die("neither result nor error", answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> answers;
  quillix::mcp::Session session(
      StubServer(), [&](std::string_view m) { answers.emplace_back(m); },
      [](std::function<void()> task) {
        task();
        return true;
      });
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t nl = input.find('\n', start);
    if (nl == std::string_view::npos) nl = input.size();
    const std::string_view line = input.substr(start, nl - start);
    const std::size_t before = answers.size();
    session.HandleLine(line);
    // A request with an id gets exactly one answer, at once here (tool calls
    // run inline); cancellation cannot race with an inline call.
    const auto v = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    const bool is_request = v.is_object() && v.contains("id") && v.contains("method");
    if (is_request && answers.size() != before + 1) Die("request not answered once", line);
    start = nl + 1;
  }
  for (const auto& a : answers) CheckAnswer(a);
  return 0;
}
