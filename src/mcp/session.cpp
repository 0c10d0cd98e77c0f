#include "mcp/session.h"

#include <chrono>
#include <exception>

#include "mcp/lifecycle.h"
#include "render/json_writer.h"

namespace quillix::mcp {

struct Session::Call {
  std::string key;  // the id as written, so 1 and "1" differ
  nlohmann::json id;
  Context ctx;
  bool canceled = false;
};

namespace {

constexpr auto kNoDeadline = std::chrono::nanoseconds::max();

std::string IdKey(const nlohmann::json& id) {
  std::string key;
  render::AppendJsonValue(key, id, render::JsonOptions{});
  return key;
}

std::string InvalidParams(const nlohmann::json& id, std::string_view message = {}) {
  return jsonrpc::EncodeError(id, jsonrpc::kInvalidParams,
                              message.empty() ? jsonrpc::StandardMessage(jsonrpc::kInvalidParams) : message);
}

}  // namespace

Session::Session(const Server& server, Writer write, Runner run)
    : server_(server),
      write_(std::move(write)),
      run_(std::move(run)),
      base_(Context::WithTimeout(Context::Background(), kNoDeadline)) {}

void Session::HandleLine(std::string_view line) {
  jsonrpc::Parsed parsed = jsonrpc::ParseLine(line);
  if (auto* refusal = std::get_if<jsonrpc::Refusal>(&parsed)) {
    Send(jsonrpc::EncodeError(refusal->id, refusal->code, refusal->message));
  } else if (auto* m = std::get_if<jsonrpc::Message>(&parsed)) {
    if (m->is_notification()) {
      HandleNotification(*m);
    } else {
      HandleRequest(std::move(*m));
    }
  }
}

void Session::HandleRequest(jsonrpc::Message m) {
  if (m.method == "tools/call") return StartCall(std::move(m));
  if (m.method == "initialize") {
    if (!m.params.is_object()) return Send(InvalidParams(m.id));
    return Send(jsonrpc::EncodeResult(m.id, InitializeResult(m.params, server_.name(), server_.version())));
  }
  if (m.method == "ping") return Send(jsonrpc::EncodeResult(m.id, nlohmann::json::object()));
  if (m.method == "tools/list") return Send(jsonrpc::EncodeResult(m.id, server_.ListTools()));
  Send(jsonrpc::EncodeError(m.id, jsonrpc::kMethodNotFound,
                            jsonrpc::StandardMessage(jsonrpc::kMethodNotFound)));
}

// Notifications are never answered; unknown ones are passed over.
void Session::HandleNotification(const jsonrpc::Message& m) {
  if (m.method == "notifications/cancelled") CancelCall(m.params);
}

void Session::StartCall(jsonrpc::Message m) {
  if (!m.params.is_object()) return Send(InvalidParams(m.id));
  auto name = m.params.find("name");
  if (name == m.params.end() || !name->is_string()) return Send(InvalidParams(m.id));
  const Server::Entry* entry = server_.FindTool(name->get_ref<const std::string&>());
  if (!entry) return Send(InvalidParams(m.id, "Unknown tool: " + name->get<std::string>()));

  nlohmann::json args = nullptr;
  if (auto it = m.params.find("arguments"); it != m.params.end()) args = std::move(*it);
  auto call = std::make_shared<Call>(
      Call{.key = IdKey(m.id), .id = std::move(m.id), .ctx = Context::Received(base_)});
  {
    std::lock_guard lock(mu_);
    calls_.emplace(call->key, call);
  }
  const bool queued =
      run_([this, call, entry, args = std::move(args)] { RunCall(call, entry->handler, args); });
  if (!queued) Forget(call);
}

void Session::RunCall(const std::shared_ptr<Call>& call, const ToolHandler& handler,
                      const nlohmann::json& args) {
  bool skip = false;
  {
    std::lock_guard lock(mu_);
    skip = call->canceled || stopped_;
  }
  if (skip) return Forget(call);  // cancelled while it waited in the queue
  std::string answer;
  try {
    answer = jsonrpc::EncodeResult(call->id, ToJson(handler(call->ctx, args)));
  } catch (const std::exception& e) {
    // Handlers report failures as results; this is the runtime giving up
    // (out of memory), answered so that the client does not wait forever.
    answer = jsonrpc::EncodeError(call->id, jsonrpc::kInternalError, e.what());
  }
  Send(answer, call.get());
  Forget(call);
}

void Session::CancelCall(const nlohmann::json& params) {
  if (!params.is_object()) return;
  auto id = params.find("requestId");
  if (id == params.end() || !(id->is_string() || id->is_number_integer())) return;
  std::lock_guard lock(mu_);
  auto [first, last] = calls_.equal_range(IdKey(*id));
  for (auto it = first; it != last; ++it) {
    it->second->canceled = true;
    it->second->ctx.Cancel();
  }
}

void Session::Send(std::string_view message, const Call* call) {
  std::lock_guard lock(mu_);
  if (stopped_ || (call && call->canceled)) return;
  write_(message);
}

void Session::Forget(const std::shared_ptr<Call>& call) {
  std::lock_guard lock(mu_);
  auto [first, last] = calls_.equal_range(call->key);
  for (auto it = first; it != last; ++it) {
    if (it->second == call) {
      calls_.erase(it);
      return;
    }
  }
}

void Session::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  base_.Cancel();
}

}  // namespace quillix::mcp
