// Runs a program to completion and captures what it wrote.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillix::testing {

struct ProcessResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number
};

// Where the child's standard output goes.
enum class StdoutTo {
  kCapture,             // a file, read into ProcessResult::out
  kFullDisk,            // /dev/full: every write fails with ENOSPC
  kClosed,              // no descriptor 1 at all
  kClosedPipe,          // a pipe whose reader is gone
  kClosedPipeIgnoring,  // the same, with SIGPIPE ignored
};

struct RunOptions {
  StdoutTo out = StdoutTo::kCapture;
  // The child is killed (status 128 + 9) when it runs longer; zero: no limit.
  std::chrono::milliseconds time_limit{0};
};

// Runs argv[0] with the arguments in `cwd`. `env` sets (value) or removes
// (nullopt) variables of the child's environment. Standard input is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         const RunOptions& options = {});

// The arguments of build/quillix as a command line run by a user who may not
// write where root may: root writes everywhere, so under root it runs as
// nobody (setpriv); otherwise as the current user.
std::vector<std::string> Unprivileged(std::vector<std::string> args);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);

}  // namespace quillix::testing
