// One client's conversation: each line read becomes an answer, a tool call
// handed to a runner, or nothing. Calls can be cancelled by the client; a
// cancelled call is never answered. Once protocol version 2025-03-26 (the
// one with JSON-RPC batches) is agreed, a batch line is answered with one
// array holding the answers of its requests, written when the last of them
// is done.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/context.h"
#include "mcp/jsonrpc.h"
#include "mcp/server.h"

namespace quillix::mcp {

class Session {
 public:
  // Sends one message; called from several threads, one call at a time.
  using Writer = std::function<void(std::string_view)>;
  // Queues a task to run later (possibly on another thread); false when it
  // was not queued.
  using Runner = std::function<bool(std::function<void()>)>;

  Session(const Server& server, Writer write, Runner run);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Handles one line (without its line feed). Call from one thread.
  void HandleLine(std::string_view line);

  // Answers a line that was longer than `max_bytes` and so went unread.
  void HandleTooLong(std::size_t max_bytes);

  // Cancels every call and sends nothing from now on.
  void Stop();

 private:
  struct Call;
  struct Batch;

  // Each takes the batch the message came in, or null for a line of its own.
  void HandleMessage(jsonrpc::Parsed parsed, const std::shared_ptr<Batch>& batch);
  void HandleRequest(jsonrpc::Message m, const std::shared_ptr<Batch>& batch);
  void HandleNotification(const jsonrpc::Message& m);
  void StartCall(jsonrpc::Message m, const std::shared_ptr<Batch>& batch);
  void RunCall(const std::shared_ptr<Call>& call, const ToolHandler& handler, const nlohmann::json& args);
  void CancelCall(const nlohmann::json& params);
  // Sends the message (or adds it to its batch) unless the session stopped
  // or the call was cancelled.
  void Send(std::string_view message, Batch* batch, const Call* call = nullptr);
  // Marks one part of the batch done; the last part sends the batch's answer.
  void Finish(Batch& batch);
  void Forget(const std::shared_ptr<Call>& call);

  const Server& server_;
  Writer write_;
  Runner run_;
  Context base_;
  bool batches_ = false;  // the agreed version has batches; read and written by the reading thread
  std::mutex mu_;  // guards calls_, stopped_, each Call's canceled flag and each Batch; held while sending
  std::multimap<std::string, std::shared_ptr<Call>> calls_;
  bool stopped_ = false;
};

}  // namespace quillix::mcp
