// A Model Context Protocol server offering tools: its name and version, the
// registered tools with their handlers, and serving over a pair of
// descriptors until the input ends or a stop arrives.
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
#include "base/error.h"
#include "mcp/tool.h"
#include "mcp/tool_result.h"

namespace quillix::mcp {

// Runs one call. `args` is the call's "arguments" value, null when absent.
// Every outcome, failures included, is a tool result.
using ToolHandler = std::function<ToolResult(const Context& ctx, const nlohmann::json& args)>;

class Server {
 public:
  struct Entry {
    Tool tool;
    ToolHandler handler;
  };

  Server(std::string name, std::string version);

  // Registers a tool; a later tool of the same name replaces the earlier.
  void AddTool(Tool tool, ToolHandler handler);

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  // Told to the client at initialize: how to use the tools well. May be
  // set again while serving (a server's dictionaries reloaded).
  void set_instructions(std::string text) const {
    const std::lock_guard lock(instructions_->mu);
    instructions_->text = std::move(text);
  }
  std::string instructions() const {
    const std::lock_guard lock(instructions_->mu);
    return instructions_->text;
  }
  // The registered tool of that name, or null.
  const Entry* FindTool(std::string_view name) const;
  // {"tools":[...]} sorted by name, encoded.
  std::string ListTools() const;

  // The longest message line taken in (kMaxMessageBytes of transport.h
  // unless set); a longer one is answered with an error, unread.
  void set_max_line(std::size_t bytes) { max_line_ = bytes; }

  // Reads messages from in_fd and answers on out_fd, running tool calls on a
  // pool of threads. At the end of the input the calls in flight finish and
  // are answered, and no error is returned. When stop_fd (if >= 0) becomes
  // readable, running calls are cancelled, nothing more is written (a write
  // waiting for a client that does not read gives up) and the cancellation
  // error is returned.
  Status Serve(int in_fd, int out_fd, int stop_fd) const;

 private:
  std::string name_;
  std::string version_;
  struct Instructions {
    std::mutex mu;
    std::string text;  // guarded by mu
  };
  std::unique_ptr<Instructions> instructions_ = std::make_unique<Instructions>();
  std::map<std::string, Entry, std::less<>> tools_;
  std::size_t max_line_;
};

// Serves on standard input and output until the input ends or `stop_fd`
// (StopSignals::fd: an interrupt or termination signal) becomes readable,
// with SIGPIPE ignored meanwhile, so that a client that goes away ends
// writing, not the process.
Status ServeStdio(const Server& server, int stop_fd);

}  // namespace quillix::mcp
