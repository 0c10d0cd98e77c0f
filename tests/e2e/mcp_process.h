// A `quillix mcp` process for tests: protocol lines written to its standard
// input, answers read line by line from its standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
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
  // Writes the bytes as they are (no line feed added).
  bool SendRaw(std::string_view data);
  // Closes the process's standard input.
  bool CloseInput();
  // The next line of output, or nullopt at its end or after `timeout`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether the process still runs.
  bool Running();
  // Sends `sig` to the process.
  void Signal(int sig) const;
  // Waits for the process to end; its exit status (128 + signal number when
  // a signal ended it), or nullopt after `timeout`.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // What it wrote to standard error so far.
  std::string Stderr() const;
  // A line of /proc/<pid>/status in kB (VmRSS, VmHWM), or -1.
  long StatusKb(const std::string& field) const;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string err_path_;
  std::string pending_;
};

}  // namespace quillix::e2e
