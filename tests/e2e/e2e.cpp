/*
 * Runs the built program once for each case in a new directory, fills that directory's path into
 * arguments, environment and expected texts, and compares both outputs and the exit status.
 */
#include "e2e/e2e.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace quillix::e2e {

std::string Expand(std::string s, const std::string& cwd) {
  // The search restarts at the front after each replacement, so cwd itself must not contain the
  // placeholder.
  for (std::size_t p; (p = s.find("{cwd}")) != std::string::npos;) s.replace(p, 5, cwd);
  return s;
}

void RunCases(const std::vector<Case>& cases, void (*setup)(const testing::TempDir&)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    if (setup) setup(dir);
    // Symbolic links are resolved so that the path matches the one the program gets for its
    // working directory.
    char* real = realpath(dir.path().c_str(), nullptr);
    const std::string cwd = real;
    free(real);

    std::vector<std::string> argv{QUILLIX_BIN};
    for (const auto& a : c.args) argv.push_back(Expand(a, cwd));
    // No configuration or database from the environment unless a case sets one.
    std::map<std::string, std::optional<std::string>> env{
        {"QUILLIX_DB_PATH", std::nullopt}, {"QUILLIX_CONFIG", std::nullopt}, {"QUILLIX_FORMS", std::nullopt}};
    for (const auto& [k, v] : c.env) env[k] = v ? std::optional(Expand(*v, cwd)) : std::nullopt;

    const testing::ProcessResult r = testing::RunProcess(argv, cwd, env, c.run);
    EXPECT_EQ(r.out, Expand(c.out, cwd));
    EXPECT_EQ(r.err, Expand(c.err, cwd));
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace quillix::e2e
