// Runs a program to completion and captures what it wrote.
#pragma once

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

// Runs argv[0] with the arguments in `cwd`. `env` sets (value) or removes
// (nullopt) variables of the child's environment. Standard input is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::map<std::string, std::optional<std::string>>& env = {});

}  // namespace quillix::testing
