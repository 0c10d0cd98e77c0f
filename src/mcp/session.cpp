/*
 * Turns each line of input into answers. Handle parses it and most requests are answered at once
 * through Send, but tools/call goes through StartCall, which registers the call, and RunCall,
 * which finishes it wherever the runner runs it. Calls can end on other threads while the next
 * line is read, so the shared state is guarded by mu_, and Send checks for a stop or a
 * cancellation under the same lock it writes with. A line counts its unfinished parts, and the
 * thread that finishes the last one writes the batch array and tells the reply. A registered call
 * must reach Forget exactly once, after its answer was sent.
 */
#include "mcp/session.h"

#include <chrono>
#include <exception>
#include <vector>

#include "base/json_writer.h"
#include "mcp/lifecycle.h"

namespace quillix::mcp {

// Shared by the thread that reads the line and the calls it started. For a batch of a ping and two
// tool calls, pending goes from 1 to 3 as the calls start, to 2 when Handle is through, and to 0
// with the last call, if neither call ends early.
struct Session::Line {
  std::shared_ptr<Reply> reply;  // null: the session's writer
  Context ctx;                   // the parent of the line's calls
  bool batch = false;
  std::vector<std::string> answers;  // a batch's, until all are in
  // The line until all its messages were handled, plus each of its calls
  // not yet done.
  std::size_t pending = 1;
};

// Held by calls_, where a cancellation finds it, and by the task that runs it. It keeps its line
// alive until the answer has a place to go.
struct Session::Call {
  std::string key;  // the id as written, so 1 and "1" differ
  nlohmann::json id;
  Context ctx;
  std::shared_ptr<Line> line;
  bool canceled = false;
};

namespace {

// With 64-bit nanoseconds this is about 292 years, so in practice the session's context ends by
// Stop, not by time.
constexpr auto kNoDeadline = std::chrono::nanoseconds::max();

// The protocol version whose JSON-RPC has batches (later versions dropped them).
constexpr std::string_view kBatchVersion = "2025-03-26";

// StartCall and CancelCall must build the key the same way, or a cancellation would not find its
// call.
std::string IdKey(const nlohmann::json& id) {
  std::string key;
  AppendJsonValue(key, id, JsonOptions{});
  return key;
}

// The id is null when the request's own id is not known, as for a whole batch that is refused.
std::string Invalid(const nlohmann::json& id = nullptr) {
  return jsonrpc::EncodeError(id, jsonrpc::kInvalidRequest,
                              jsonrpc::StandardMessage(jsonrpc::kInvalidRequest));
}

std::string InvalidParams(const nlohmann::json& id, std::string_view message = {}) {
  return jsonrpc::EncodeError(id, jsonrpc::kInvalidParams,
                              message.empty() ? jsonrpc::StandardMessage(jsonrpc::kInvalidParams) : message);
}

}  // namespace

Session::Session(const Server& server, Writer write, Runner run, std::span<const std::string_view> versions)
    : server_(server),
      write_(std::move(write)),
      run_(std::move(run)),
      versions_(versions),
      base_(Context::WithTimeout(Context::Background(), kNoDeadline)) {}

void Session::HandleLine(std::string_view line) { Handle(line, std::make_shared<Line>(nullptr, base_)); }

void Session::HandleLine(std::string_view line, std::shared_ptr<Reply> reply, const Context& line_ctx) {
  Handle(line, std::make_shared<Line>(std::move(reply), line_ctx));
}

// Holds the line's first pending part itself while the messages are handled, so a call that ends
// quickly on another thread cannot complete the line before the rest of its batch was started.
void Session::Handle(std::string_view text, const std::shared_ptr<Line>& line) {
  jsonrpc::Parsed parsed = jsonrpc::ParseLine(text);
  if (auto* items = std::get_if<jsonrpc::Batch>(&parsed)) {
    if (!batches_) {
      // Before initialize has agreed on the version with batches, a batch gets one error and none
      // of its items run.
      Send(Invalid(), *line);
    } else {
      // Set before the first item is handled, since Send decides by it whether an answer is
      // collected or written.
      line->batch = true;
      for (jsonrpc::Parsed& item : items->items) HandleMessage(std::move(item), line);
    }
  } else {
    HandleMessage(std::move(parsed), line);
  }
  // Gives up the part held since the line was made; for a line without calls in flight this
  // completes it.
  Finish(*line);
}

// The id is null because the line was not read. There is no reply to tell and no call to wait for,
// so Finish is not needed.
void Session::HandleTooLong(std::size_t max_bytes) {
  auto line = std::make_shared<Line>(nullptr, base_);
  Send(jsonrpc::EncodeError(nullptr, jsonrpc::kInvalidRequest,
                            "Invalid Request: message longer than " + std::to_string(max_bytes) + " bytes"),
       *line);
}

void Session::HandleMessage(jsonrpc::Parsed parsed, const std::shared_ptr<Line>& line) {
  if (auto* refusal = std::get_if<jsonrpc::Refusal>(&parsed)) {
    Send(jsonrpc::EncodeError(refusal->id, refusal->code, refusal->message), *line);
  } else if (auto* m = std::get_if<jsonrpc::Message>(&parsed)) {
    if (m->is_notification()) {
      HandleNotification(*m);
    } else {
      HandleRequest(std::move(*m), line);
    }
  }
}

void Session::HandleRequest(jsonrpc::Message m, const std::shared_ptr<Line>& line) {
  if (m.method == "tools/call") return StartCall(std::move(m), line);
  if (m.method == "initialize") {
    // The version's own rule: initialize comes on a line of its own.
    if (line->batch) return Send(Invalid(m.id), *line);
    if (!m.params.is_object()) return Send(InvalidParams(m.id), *line);
    version_ = NegotiateVersion(m.params, versions_);
    // Recomputed at every initialize, and it applies from the next line on.
    batches_ = version_ == kBatchVersion;
    return Send(jsonrpc::EncodeResult(m.id, InitializeResult(version_, server_.name(), server_.version(),
                                                             server_.instructions())),
                *line);
  }
  if (m.method == "ping") return Send(jsonrpc::EncodeResult(m.id, "{}"), *line);
  if (m.method == "tools/list") return Send(jsonrpc::EncodeResult(m.id, server_.ListTools()), *line);
  Send(jsonrpc::EncodeError(m.id, jsonrpc::kMethodNotFound,
                            jsonrpc::StandardMessage(jsonrpc::kMethodNotFound)),
       *line);
}

// Notifications are never answered; unknown ones are passed over.
void Session::HandleNotification(const jsonrpc::Message& m) {
  if (m.method == "notifications/cancelled") CancelCall(m.params);
}

// Checks the parameters and the tool's name before anything is registered, so a refusal needs no
// Forget.
void Session::StartCall(jsonrpc::Message m, const std::shared_ptr<Line>& line) {
  if (!m.params.is_object()) return Send(InvalidParams(m.id), *line);
  auto name = m.params.find("name");
  if (name == m.params.end() || !name->is_string()) return Send(InvalidParams(m.id), *line);
  // The entry stays in the server's map and a queued task keeps pointing at it, so tools must not
  // be replaced while calls are in flight.
  const Server::Entry* entry = server_.FindTool(name->get_ref<const std::string&>());
  if (!entry) return Send(InvalidParams(m.id, "Unknown tool: " + name->get<std::string>()), *line);

  nlohmann::json args = nullptr;
  if (auto it = m.params.find("arguments"); it != m.params.end()) args = std::move(*it);
  auto call = std::make_shared<Call>(
      Call{.key = IdKey(m.id), .id = std::move(m.id), .ctx = Context::Received(line->ctx), .line = line});
  {
    // Registered and counted before the task can start: otherwise a fast call's Forget would find
    // nothing to erase and would take away the part that Handle holds.
    std::lock_guard lock(mu_);
    calls_.emplace(call->key, call);
    ++line->pending;
  }
  if (inline_budget_ > std::chrono::microseconds::zero() && !line->batch) {
    // Most calls take well under a millisecond: answered here, they spare
    // two hand-offs between threads. One that runs out of the budget is
    // run again by the runner against its own deadline.
    const Context attempt = Context::WithTimeout(call->ctx, inline_budget_);
    std::optional<ToolResult> result = Attempt(*call, entry->handler, args, attempt);
    // An error is set aside only if the budget ran out while the call's own context is still live.
    // With a budget of 2 ms, a handler that fails after 1 ms is answered here, one that fails
    // because the 2 ms are over goes to the runner, and a success is kept even when late. A
    // handler that threw also goes to the runner.
    if (result && !(result->is_error && attempt.Done() && !call->ctx.Done())) {
      Send(jsonrpc::EncodeResult(call->id, ResultJson(*result)), *line, call.get());
      return Forget(call);
    }
  }
  // The arguments are moved only now, because the attempt above needed them intact.
  const bool queued =
      run_([this, call, entry, args = std::move(args)] { RunCall(call, entry->handler, args); });
  // No task will run, so the call is taken off here, without an answer.
  if (!queued) Forget(call);
}

void Session::RunCall(const std::shared_ptr<Call>& call, const ToolHandler& handler,
                      const nlohmann::json& args) {
  bool skip = false;
  {
    std::lock_guard lock(mu_);
    skip = call->canceled || stopped_ || call->ctx.Done();
  }
  if (skip) return Forget(call);  // cancelled while it waited in the queue
  std::string error;
  std::optional<ToolResult> result = Attempt(*call, handler, args, call->ctx, &error);
  // The answer goes out before Forget, because Forget may complete the line and a batch's array
  // must already hold it.
  Send(result ? jsonrpc::EncodeResult(call->id, ResultJson(*result)) : error, *call->line, call.get());
  Forget(call);
}

std::optional<ToolResult> Session::Attempt(const Call& call, const ToolHandler& handler,
                                           const nlohmann::json& args, const Context& ctx,
                                           std::string* error) {
  try {
    return handler(ctx, args);
  } catch (const std::exception& e) {
    // Handlers report failures as results; this is the runtime giving up
    // (out of memory), answered so that the client does not wait forever.
    if (error) *error = jsonrpc::EncodeError(call.id, jsonrpc::kInternalError, e.what());
    return std::nullopt;
  }
}

// An id that matches no call in flight is passed over, as when the answer crossed the
// cancellation. If several calls share the id, all of them are cancelled.
void Session::CancelCall(const nlohmann::json& params) {
  if (!params.is_object()) return;
  auto id = params.find("requestId");
  if (id == params.end() || !(id->is_string() || id->is_number_integer())) return;
  std::lock_guard lock(mu_);
  auto [first, last] = calls_.equal_range(IdKey(*id));
  for (auto it = first; it != last; ++it) {
    // The flag keeps back the answer even if the handler has already returned; cancelling the
    // context is what lets a running handler end early.
    it->second->canceled = true;
    it->second->ctx.Cancel();
  }
}

// The lock is held through the write, so messages go out one at a time and none follows a Stop or
// cancellation that has returned. A writer must therefore not call back into a method that takes
// mu_.
void Session::Send(std::string_view message, Line& line, const Call* call) {
  std::lock_guard lock(mu_);
  if (stopped_ || (call && call->canceled)) return;
  if (line.batch) {
    line.answers.emplace_back(message);
  } else if (line.reply) {
    line.reply->write(message);
  } else {
    write_(message);
  }
}

void Session::Finish(Line& line) {
  {
    std::lock_guard lock(mu_);
    if (--line.pending > 0) return;
    // A batch of notifications alone has no answers, and nothing is written for it, not even an
    // empty array.
    if (!stopped_ && !line.answers.empty()) {
      std::string out;
      JsonWriter w(out, kWireJson);
      w.BeginArray();
      for (const std::string& answer : line.answers) w.Raw(answer);
      w.EndArray();
      // Frees the collected answers before a write that may be slow.
      std::vector<std::string>().swap(line.answers);
      if (line.reply) {
        line.reply->write(out);
      } else {
        write_(out);
      }
    }
  }
  // Called without the lock, so it may use the session again. It runs after a stop too.
  if (line.reply && line.reply->done) line.reply->done();
}

void Session::Forget(const std::shared_ptr<Call>& call) {
  {
    std::lock_guard lock(mu_);
    auto [first, last] = calls_.equal_range(call->key);
    for (auto it = first; it != last; ++it) {
      // Compares the call itself, not its key, since a client may reuse an id while the first call
      // is in flight.
      if (it->second == call) {
        calls_.erase(it);
        break;
      }
    }
  }
  // Outside the block above, because Finish takes mu_ again and the mutex is not recursive.
  Finish(*call->line);
}

// Waits for a write in progress, since Send holds mu_. Calls still in flight are not removed here;
// their tasks do that through Forget.
void Session::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  base_.Cancel();
}

}  // namespace quillix::mcp
