// A `quillix mcp` process for tests: protocol lines written to its standard
// input, answers read line by line from its standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillix::e2e {

class McpProcess {
 public:
  // Runs build/quillix with `args` in `cwd`; standard error goes to a file in `cwd`.
  McpProcess(const std::vector<std::string>& args, const std::string& cwd);
  ~McpProcess();  // kills the process if it still runs
  McpProcess(const McpProcess&) = delete;
  McpProcess& operator=(const McpProcess&) = delete;

  bool Send(const std::string& line);
  // The next line of output, or nullopt at its end or after `timeout`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether the process still runs.
  bool Running();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;
};

}  // namespace quillix::e2e
