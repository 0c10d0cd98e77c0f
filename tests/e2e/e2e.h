// End-to-end cases: run build/quillix in a fresh working directory and
// compare standard output, standard error and the exit status byte for byte.
#pragma once

#include <map>
#include <optional>
#include <ostream>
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

// What a front end answered, in a form the tests of several front ends
// compare: a text made of the results, or the error without the front end's
// wrapping.
struct Answer {
  bool ok;
  std::string text;
  bool operator==(const Answer&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
  return os << (a.ok ? "results [" : "error [") << a.text << "]";
}

}  // namespace quillix::e2e
