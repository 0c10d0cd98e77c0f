// Feeds arbitrary lines to the JSON-RPC line handler, with one tool that
// reads its arguments with every reader and bounds its term as a full-text
// query, and aborts when an answer is not one line of JSON, names no id,
// escapes <, > or & in no way, or leaves a request unanswered; a batch,
// once version 2025-03-26 was agreed, must answer each of its requests once
// in one array.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "lookup/query_bounds.h"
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
  const auto bounded = quillix::lookup::CheckFullTextQuery(*term);
  if (quillix::lookup::CountFullTextTerms(*term) > term->size()) Die("more terms than bytes", *term);
  nlohmann::json out = {{"term", *term},
                        {"bounded", bounded.has_value()},
                        {"group", mcp::StringOr(args, "group", "ko-en")},
                        {"limit", mcp::IntOr(args, "limit", 20)},
                        {"ranking", mcp::BoolOr(args, "ranking", false)},
                        {"args", args},
                        {"live", !ctx.Done()}};
  std::string text;
  quillix::AppendJsonValue(text, out, mcp::kWireJson);
  return mcp::JsonResult(std::move(text));
}

const quillix::mcp::Server& StubServer() {
  static const quillix::mcp::Server* server = [] {
    auto* s = new quillix::mcp::Server("fuzz", "1");
    s->AddTool({.name = "stub", .description = "Stub.", .params = {}, .annotations = {}}, Stub);
    return s;
  }();
  return *server;
}

void CheckAnswerObject(const nlohmann::json& v, std::string_view answer) {
  if (!v.is_object() || v.value("jsonrpc", "") != "2.0" || !v.contains("id")) Die("malformed answer", answer);
  if (v.contains("result") == v.contains("error")) Die("neither result nor error", answer);
}

void CheckAnswer(std::string_view answer) {
  if (answer.find_first_of("\n<>&") != std::string_view::npos) Die("raw byte in answer", answer);
  const auto v = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
  if (!v.is_array()) return CheckAnswerObject(v, answer);
  if (v.empty()) Die("empty batch answer", answer);
  for (const auto& item : v) CheckAnswerObject(item, answer);
}

bool IsRequest(const nlohmann::json& v) {
  if (!v.is_object() || !v.contains("method") || !v.contains("jsonrpc") || v["jsonrpc"] != "2.0")
    return false;
  const auto id = v.find("id");
  return id != v.end() && (id->is_string() || id->is_number_integer()) && v["method"].is_string();
}

// A batch line under the version with batches: each of its requests gets
// exactly one answer in the one array written for it. An invalid item that
// bears the same id as a request is refused under that id, so an id may be
// answered as often as items bear it, and no less often than requests do.
void CheckBatch(const nlohmann::json& batch, const std::vector<std::string>& written, std::string_view line) {
  std::multiset<std::string> asked, bearing, answered;
  for (const auto& item : batch) {
    if (IsRequest(item)) asked.insert(item["id"].dump());
    if (item.is_object() && item.contains("id")) bearing.insert(item["id"].dump());
  }
  if (written.size() > 1) Die("batch answered in pieces", line);
  if (written.empty()) {
    if (!asked.empty()) Die("batch left unanswered", line);
    return;
  }
  const auto v = nlohmann::json::parse(written[0], nullptr, false);
  if (!v.is_array()) Die("batch not answered with an array", line);
  for (const auto& a : v) {
    if (!a.is_object() || !a.contains("id")) Die("malformed answer in batch", written[0]);
    if (asked.contains(a["id"].dump())) answered.insert(a["id"].dump());
  }
  for (const auto& id : asked) {
    const std::size_t n = answered.count(id);
    if (n < asked.count(id) || n > bearing.count(id)) Die("batch requests not answered once", line);
  }
}

// The version an initialize line agrees on batches for, if it is one.
std::optional<bool> BatchesAgreed(const nlohmann::json& v) {
  if (!IsRequest(v) || v["method"] != "initialize" || !v.contains("params") || !v["params"].is_object())
    return std::nullopt;
  return v["params"].value("protocolVersion", nlohmann::json()) == "2025-03-26";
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
  bool batches = false;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t nl = input.find('\n', start);
    if (nl == std::string_view::npos) nl = input.size();
    const std::string_view line = input.substr(start, nl - start);
    const std::size_t before = answers.size();
    session.HandleLine(line);
    // A request with an id gets exactly one answer, at once here (tool calls
    // run inline); cancellation cannot race with an inline call.
    const auto v = line.find('\0') == std::string_view::npos
                       ? nlohmann::json::parse(line.begin(), line.end(), nullptr, false)
                       : nlohmann::json(nlohmann::json::value_t::discarded);
    const bool is_request = v.is_object() && v.contains("id") && v.contains("method");
    if (is_request && answers.size() != before + 1) Die("request not answered once", line);
    if (v.is_array() && !v.empty() && batches) {
      CheckBatch(
          v, std::vector<std::string>(answers.begin() + static_cast<std::ptrdiff_t>(before), answers.end()),
          line);
    } else if (v.is_array() && answers.size() != before + 1) {
      Die("refused batch not answered once", line);
    }
    if (auto agreed = BatchesAgreed(v)) batches = *agreed;
    start = nl + 1;
  }
  for (const auto& a : answers) CheckAnswer(a);
  return 0;
}
