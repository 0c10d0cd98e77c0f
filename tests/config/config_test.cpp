/*
 * Checks Load by writing small ini files into a fresh directory, making it the working directory,
 * and comparing the settings or the exact error text. The fixture clears the environment variables
 * first, so a test's own files, hint and variables decide the outcome. Most cases are table rows
 * that share the files written at the start of their test.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "support/fixture.h"

namespace quillix::config {
namespace {

using quillix::testing::TempDir;

// Runs each test in a fresh working directory without QUILLIX_CONFIG.
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The NUL padding may stay, since chdir later gets c_str(), which ends at the first NUL.
    old_cwd_ = std::string(4096, '\0');
    ASSERT_NE(getcwd(old_cwd_.data(), old_cwd_.size()), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // The system reports the working directory with symbolic links resolved, so the expected
    // prefix must be resolved too.
    cwd_ = Realpath(dir_.path());
    unsetenv("QUILLIX_CONFIG");
    unsetenv("QUILLIX_FORMS");
  }
  // Runs before the members are destroyed, so the process has left the directory by the time dir_
  // goes away.
  void TearDown() override {
    unsetenv("QUILLIX_FORMS");
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
  }
  static std::string Realpath(const std::string& p) {
    // Without a buffer realpath allocates its result, hence the free after the copy.
    char* r = realpath(p.c_str(), nullptr);
    std::string s = r;
    free(r);
    return s;
  }
  TempDir dir_;
  std::string cwd_;
  std::string old_cwd_;
};

TEST_F(LoadTest, ResolvesPathGroupAndLimit) {
  // The limit accepts a base prefix: 0x10 is 16.
  dir_.Write("full.ini", "[database]\npath = dicts\n[search]\ndefault_group = en-ko\ndefault_limit = 0x10\n");
  dir_.Write("other/rel.ini", "[database]\npath = ./a/../dicts/\n");
  // An unparsable or negative limit and an empty group do not fail the load; they fall back to 20
  // and ko-en.
  dir_.Write("bad-limits/abc.ini", "[database]\npath=/x\n[search]\ndefault_limit = abc\ndefault_group =\n");
  dir_.Write("bad-limits/neg.ini", "[search]\ndefault_limit = -5\n");
  // A leading zero means octal, so 010 is 8 and not 10.
  dir_.Write("octal.ini", "[search]\ndefault_limit = 010\n");
  struct Case {
    std::string config, hint;
    Settings want;
  };
  const Case cases[] = {
      {"full.ini", "", {cwd_ + "/dicts", "en-ko", 16}},
      // The hint wins over the file, which still gives group and limit.
      {"full.ini", "/abs/db", {"/abs/db", "en-ko", 16}},
      // Relative paths resolve against the working directory, not the file's.
      {"other/rel.ini", "", {cwd_ + "/dicts", "ko-en", 20}},
      {"bad-limits/abc.ini", "", {"/x", "ko-en", 20}},
      {"bad-limits/neg.ini", "h", {cwd_ + "/h", "ko-en", 20}},
      {"octal.ini", "h", {cwd_ + "/h", "ko-en", 8}},
      // A missing file is no error: the hint alone, with the built-in defaults.
      {"missing.ini", " dicts ", {cwd_ + "/dicts", "ko-en", 20}},
  };
  for (const auto& c : cases) {
    auto got = Load(c.config, c.hint);
    ASSERT_TRUE(got) << c.config << ": " << got.error().message();
    EXPECT_EQ(got->db_path, c.want.db_path) << c.config;
    EXPECT_EQ(got->default_group, c.want.default_group) << c.config;
    EXPECT_EQ(got->default_limit, c.want.default_limit) << c.config;
  }
}

TEST_F(LoadTest, ConfigFileChoice) {
  dir_.Write("config.ini", "[database]\npath = from-default\n");
  dir_.Write("env.ini", "[database]\npath = from-env\n");
  // With neither a name nor the variable, config.ini in the working directory is read.
  EXPECT_EQ(Load("", "")->db_path, cwd_ + "/from-default");
  setenv("QUILLIX_CONFIG", "env.ini", 1);
  EXPECT_EQ(Load("", "")->db_path, cwd_ + "/from-env");
  // The variable is still set here, which shows that an explicit name beats it.
  EXPECT_EQ(Load("config.ini", "")->db_path, cwd_ + "/from-default");
}

// [search] forms in the file, beaten by $QUILLIX_FORMS; on by default.
TEST_F(LoadTest, FormsSwitch) {
  dir_.Write("off.ini", "[search]\nforms = Off\n");
  dir_.Write("on.ini", "[search]\nforms = on\n");
  dir_.Write("bad.ini", "[search]\nforms = sometimes\n");
  struct Case {
    std::string config, env, want;  // want: "on", "off" or the error
  };
  // Case and surrounding blanks are ignored, so " OFF " is off. A bad value is an error only where
  // it decides: bad.ini fails alone but loads once the variable says off.
  const Case cases[] = {
      {"missing.ini", "", "on"},
      {"on.ini", "", "on"},
      {"off.ini", "", "off"},
      {"off.ini", "on", "on"},
      {"on.ini", " OFF ", "off"},
      {"missing.ini", "off", "off"},
      {"bad.ini", "", "invalid [search] forms value \"sometimes\": want on or off"},
      {"bad.ini", "off", "off"},
      {"on.ini", "never", "invalid QUILLIX_FORMS value \"never\": want on or off"},
  };
  for (const auto& c : cases) {
    if (c.env.empty()) {
      // The variable outlives a row, so a row without one must remove what the row before it set.
      unsetenv("QUILLIX_FORMS");
    } else {
      setenv("QUILLIX_FORMS", c.env.c_str(), 1);
    }
    auto got = Load(c.config, "db");
    // Folds the switch or the error into one text, so good and failing rows share a single
    // comparison.
    const std::string seen = got ? (got->forms ? "on" : "off") : got.error().message();
    EXPECT_EQ(seen, c.want) << c.config << " with QUILLIX_FORMS=" << c.env;
  }
}

TEST_F(LoadTest, Errors) {
  dir_.Write("nopath.ini", "[database]\nother = 1\n");
  dir_.Write("garbage.ini", "[database\npath\n");
  // Makes sub a directory and sub/x a plain file. Naming sub as the config, or a path below sub/x,
  // then fails even with a hint, unlike a file that is merely missing.
  dir_.Write("sub/x", "");
  // Expected when neither the hint nor the file gives a path; a hint of blanks counts as none.
  const std::string required =
      "database path is required: set --db (file or directory), QUILLIX_DB_PATH, or [database].path in "
      "config";
  struct Case {
    std::string config, hint, want;
  };
  const Case cases[] = {
      {"", "", required},
      {"nopath.ini", "  ", required},
      {"sub", "x", "load ini config: read sub: is a directory"},
      {"garbage.ini", "x", "load ini config: garbage.ini: syntax error on line 1"},
      {"sub/x/config.ini", "x", "stat config: stat sub/x/config.ini: not a directory"},
  };
  for (const auto& c : cases) {
    auto got = Load(c.config, c.hint);
    ASSERT_FALSE(got) << c.config;
    EXPECT_EQ(got.error().message(), c.want);
  }
}

}  // namespace
}  // namespace quillix::config
