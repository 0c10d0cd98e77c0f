#include "mcp/session.h"

#include <chrono>
#include <exception>
#include <vector>

#include "base/json_writer.h"
#include "mcp/lifecycle.h"

namespace quillix::mcp {

struct Session::Batch {
  std::vector<std::string> answers;
  // The batch line until all its messages were handled, plus each of its
  // calls not yet done.
  std::size_t pending = 1;
};

struct Session::Call {
  std::string key;  // the id as written, so 1 and "1" differ
  nlohmann::json id;
  Context ctx;
  std::shared_ptr<Batch> batch;  // null for a call on a line of its own
  bool canceled = false;
};

namespace {

constexpr auto kNoDeadline = std::chrono::nanoseconds::max();

// The protocol version whose JSON-RPC has batches (later versions dropped them).
constexpr std::string_view kBatchVersion = "2025-03-26";

std::string IdKey(const nlohmann::json& id) {
  std::string key;
  AppendJsonValue(key, id, JsonOptions{});
  return key;
}

std::string Invalid(const nlohmann::json& id = nullptr) {
  return jsonrpc::EncodeError(id, jsonrpc::kInvalidRequest,
                              jsonrpc::StandardMessage(jsonrpc::kInvalidRequest));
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
  if (auto* items = std::get_if<jsonrpc::Batch>(&parsed)) {
    if (!batches_) return Send(Invalid(), nullptr);
    auto batch = std::make_shared<Batch>();
    for (jsonrpc::Parsed& item : items->items) HandleMessage(std::move(item), batch);
    return Finish(*batch);
  }
  HandleMessage(std::move(parsed), nullptr);
}

void Session::HandleTooLong(std::size_t max_bytes) {
  Send(jsonrpc::EncodeError(nullptr, jsonrpc::kInvalidRequest,
                            "Invalid Request: message longer than " + std::to_string(max_bytes) + " bytes"),
       nullptr);
}

void Session::HandleMessage(jsonrpc::Parsed parsed, const std::shared_ptr<Batch>& batch) {
  if (auto* refusal = std::get_if<jsonrpc::Refusal>(&parsed)) {
    Send(jsonrpc::EncodeError(refusal->id, refusal->code, refusal->message), batch.get());
  } else if (auto* m = std::get_if<jsonrpc::Message>(&parsed)) {
    if (m->is_notification()) {
      HandleNotification(*m);
    } else {
      HandleRequest(std::move(*m), batch);
    }
  }
}

void Session::HandleRequest(jsonrpc::Message m, const std::shared_ptr<Batch>& batch) {
  if (m.method == "tools/call") return StartCall(std::move(m), batch);
  if (m.method == "initialize") {
    // The version's own rule: initialize comes on a line of its own.
    if (batch) return Send(Invalid(m.id), batch.get());
    if (!m.params.is_object()) return Send(InvalidParams(m.id), nullptr);
    batches_ = NegotiateVersion(m.params) == kBatchVersion;
    return Send(jsonrpc::EncodeResult(m.id, InitializeResult(m.params, server_.name(), server_.version())),
                nullptr);
  }
  if (m.method == "ping") return Send(jsonrpc::EncodeResult(m.id, "{}"), batch.get());
  if (m.method == "tools/list") return Send(jsonrpc::EncodeResult(m.id, server_.ListTools()), batch.get());
  Send(jsonrpc::EncodeError(m.id, jsonrpc::kMethodNotFound,
                            jsonrpc::StandardMessage(jsonrpc::kMethodNotFound)),
       batch.get());
}

// Notifications are never answered; unknown ones are passed over.
void Session::HandleNotification(const jsonrpc::Message& m) {
  if (m.method == "notifications/cancelled") CancelCall(m.params);
}

void Session::StartCall(jsonrpc::Message m, const std::shared_ptr<Batch>& batch) {
  if (!m.params.is_object()) return Send(InvalidParams(m.id), batch.get());
  auto name = m.params.find("name");
  if (name == m.params.end() || !name->is_string()) return Send(InvalidParams(m.id), batch.get());
  const Server::Entry* entry = server_.FindTool(name->get_ref<const std::string&>());
  if (!entry) return Send(InvalidParams(m.id, "Unknown tool: " + name->get<std::string>()), batch.get());

  nlohmann::json args = nullptr;
  if (auto it = m.params.find("arguments"); it != m.params.end()) args = std::move(*it);
  auto call = std::make_shared<Call>(
      Call{.key = IdKey(m.id), .id = std::move(m.id), .ctx = Context::Received(base_), .batch = batch});
  {
    std::lock_guard lock(mu_);
    calls_.emplace(call->key, call);
    if (batch) ++batch->pending;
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
    answer = jsonrpc::EncodeResult(call->id, ResultJson(handler(call->ctx, args)));
  } catch (const std::exception& e) {
    // Handlers report failures as results; this is the runtime giving up
    // (out of memory), answered so that the client does not wait forever.
    answer = jsonrpc::EncodeError(call->id, jsonrpc::kInternalError, e.what());
  }
  Send(answer, call->batch.get(), call.get());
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

void Session::Send(std::string_view message, Batch* batch, const Call* call) {
  std::lock_guard lock(mu_);
  if (stopped_ || (call && call->canceled)) return;
  if (batch) {
    batch->answers.emplace_back(message);
  } else {
    write_(message);
  }
}

void Session::Finish(Batch& batch) {
  std::lock_guard lock(mu_);
  if (--batch.pending > 0 || stopped_ || batch.answers.empty()) return;
  std::string out;
  JsonWriter w(out, kWireJson);
  w.BeginArray();
  for (const std::string& answer : batch.answers) w.Raw(answer);
  w.EndArray();
  std::vector<std::string>().swap(batch.answers);
  write_(out);
}

void Session::Forget(const std::shared_ptr<Call>& call) {
  {
    std::lock_guard lock(mu_);
    auto [first, last] = calls_.equal_range(call->key);
    for (auto it = first; it != last; ++it) {
      if (it->second == call) {
        calls_.erase(it);
        break;
      }
    }
  }
  if (call->batch) Finish(*call->batch);
}

void Session::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  base_.Cancel();
}

}  // namespace quillix::mcp
