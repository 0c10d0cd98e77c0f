// End-to-end cases: run build/quillix in a fresh working directory and
// compare standard output, standard error and the exit status byte for byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/dictionary.h"
#include "support/fixture.h"
#include "support/process.h"

namespace quillix::e2e {

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status = 0;
  std::map<std::string, std::optional<std::string>> env = {};
  testing::RunOptions run = {};  // where standard output goes, a time limit
};

// Replaces "{cwd}" in s with the working directory of the run.
std::string Expand(std::string s, const std::string& cwd);

// Runs every case in its own fresh directory, prepared by `setup(dir)`.
void RunCases(const std::vector<Case>& cases, void (*setup)(const testing::TempDir&));

}  // namespace quillix::e2e
