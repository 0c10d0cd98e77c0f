// One client's conversation: each line read becomes an answer, a tool call
// handed to a runner, or nothing. Calls can be cancelled by the client; a
// cancelled call is never answered.
#pragma once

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

  // Cancels every call and sends nothing from now on.
  void Stop();

 private:
  struct Call;

  void HandleRequest(jsonrpc::Message m);
  void HandleNotification(const jsonrpc::Message& m);
  void StartCall(jsonrpc::Message m);
  void RunCall(const std::shared_ptr<Call>& call, const ToolHandler& handler, const nlohmann::json& args);
  void CancelCall(const nlohmann::json& params);
  // Sends the message unless the session stopped or the call was cancelled.
  void Send(std::string_view message, const Call* call = nullptr);
  void Forget(const std::shared_ptr<Call>& call);

  const Server& server_;
  Writer write_;
  Runner run_;
  Context base_;
  std::mutex mu_;  // guards calls_, stopped_ and each Call's canceled flag; held while sending
  std::multimap<std::string, std::shared_ptr<Call>> calls_;
  bool stopped_ = false;
};

}  // namespace quillix::mcp
