// One client's conversation: each line read (a message, or an HTTP request's
// body) becomes an answer, a tool call handed to a runner, or nothing. Calls
// can be cancelled by the client; a cancelled call is never answered. Once
// protocol version 2025-03-26 (the one with JSON-RPC batches) is agreed, a
// batch line is answered with one array holding the answers of its
// requests, written when the last of them is done. Every line's answers go
// to the writer the line came with (one for the whole session on stdio,
// one per request over HTTP), which hears once that the line is done.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/context.h"
#include "mcp/jsonrpc.h"
#include "mcp/lifecycle.h"
#include "mcp/server.h"

namespace quillix::mcp {

class Session {
 public:
  // Sends one message; called from several threads, one call at a time.
  using Writer = std::function<void(std::string_view)>;
  // Queues a task to run later (possibly on another thread); false when it
  // was not queued.
  using Runner = std::function<bool(std::function<void()>)>;

  // Where the answers to one line go: `write` for each answer, then `done`
  // once, when the line has no more to come (answered, or every call of it
  // cancelled or stopped), from whichever thread finished it last.
  struct Reply {
    Writer write;
    std::function<void()> done;
  };

  // `versions`: the protocol versions offered at initialize, newest first.
  Session(const Server& server, Writer write, Runner run,
          std::span<const std::string_view> versions = kProtocolVersions);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Handles one line (without its line feed), answered with the session's
  // writer. Call from one thread at a time.
  void HandleLine(std::string_view line);
  // The same, answered to `reply`; the line's calls run under children of
  // `line_ctx` (made by LineContext), so cancelling it cancels them.
  void HandleLine(std::string_view line, std::shared_ptr<Reply> reply, const Context& line_ctx);
  // Each call of a line of its own is first tried on the calling thread for
  // this long at most (zero, the default: calls go to the runner at once).
  void set_inline_budget(std::chrono::microseconds budget) { inline_budget_ = budget; }

  // A child of the session's context for one line, cancelled with it.
  Context LineContext() const { return Context::Received(base_); }

  // The version agreed at initialize; empty before one succeeded. Read it
  // from the thread that calls HandleLine.
  std::string_view version() const { return version_; }

  // Answers a line that was longer than `max_bytes` and so went unread.
  void HandleTooLong(std::size_t max_bytes);

  // Cancels every call and sends nothing from now on.
  void Stop();

 private:
  struct Call;
  struct Line;

  void Handle(std::string_view text, const std::shared_ptr<Line>& line);
  // Each takes the line the message came in.
  void HandleMessage(jsonrpc::Parsed parsed, const std::shared_ptr<Line>& line);
  void HandleRequest(jsonrpc::Message m, const std::shared_ptr<Line>& line);
  void HandleNotification(const jsonrpc::Message& m);
  void StartCall(jsonrpc::Message m, const std::shared_ptr<Line>& line);
  void RunCall(const std::shared_ptr<Call>& call, const ToolHandler& handler, const nlohmann::json& args);
  // The handler's result under `ctx`; null when it threw, with the error
  // answer in `error` (when given).
  static std::optional<ToolResult> Attempt(const Call& call, const ToolHandler& handler,
                                           const nlohmann::json& args, const Context& ctx,
                                           std::string* error = nullptr);
  void CancelCall(const nlohmann::json& params);
  // Sends the message (or adds it to its batch) unless the session stopped
  // or the call was cancelled.
  void Send(std::string_view message, Line& line, const Call* call = nullptr);
  // Marks one part of the line done; the last part sends a batch's answer
  // and tells the line's reply that it is done.
  void Finish(Line& line);
  void Forget(const std::shared_ptr<Call>& call);

  const Server& server_;
  Writer write_;
  Runner run_;
  std::span<const std::string_view> versions_;
  std::chrono::microseconds inline_budget_{0};
  Context base_;
  std::string version_;   // agreed at initialize; read and written by the reading thread
  bool batches_ = false;  // the agreed version has batches; the same
  std::mutex mu_;  // guards calls_, stopped_, each Call's canceled flag and each Line; held while sending
  std::multimap<std::string, std::shared_ptr<Call>> calls_;
  bool stopped_ = false;
};

}  // namespace quillix::mcp
