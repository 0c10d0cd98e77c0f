// The command-line spine: usage, global options, configuration and store
// errors, and the groups command in every mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/usage.h"
#include "e2e/e2e.h"
#include "version.h"

namespace quillix::e2e {
namespace {

using testing::MakeDb;
using testing::MakeDictionary;
using testing::TempDir;

// Taken from the program's own constant, so a change to the usage text needs no change here. It is
// a std::string so that the cases can join it with +.
const std::string kUsage(cli::kUsage);
// Written out in full, unlike kUsage, so an added option or a changed default has to be entered
// here too. Options without a default in the listing show none.
const std::string kGlobalListing =
    "Usage of quillix:\n"
    "  -config string\n    \tINI config path\n"
    "  -db string\n    \tSQLite DB path\n"
    "  -group string\n    \tdictionary group\n"
    "  -limit int\n    \tresult limit\n"
    "  -output string\n    \toutput mode: rich|plain|md|json|xml (default \"rich\")\n"
    "  -source-prefix string\n    \tfilter by source_dict prefix\n"
    "  -timeout int\n    \tquery timeout in seconds (default 60)\n";

// Only the group matters to the groups command, so the other fields are fillers. The return type
// is qualified because this function has the same name.
testing::Row Row(const std::string& group) {
  return {.headword = "w", .definition = "d", .source = "s", .group = group};
}

// dicts/ holds two databases (ko-en in both, en-ko and a group needing XML
// escaping in one); the rest are broken in one way each.
void Prepare(const TempDir& d) {
  // 'empty' stays without .db files, and 'conf' is a directory to be passed where a configuration
  // file is expected.
  std::filesystem::create_directories(d.file("dicts"));
  std::filesystem::create_directories(d.file("empty"));
  std::filesystem::create_directories(d.file("conf"));
  // The two files hold four rows but three distinct groups, because ko-en is in both. The listings
  // therefore show that databases are merged and repeats dropped. The odd group name contains the
  // five characters that are special in XML.
  MakeDictionary(d.file("dicts/b.db"), {Row("ko-en")});
  MakeDictionary(d.file("dicts/a.db"), {Row("ko-en"), Row("en-ko"), Row("x<&\"'>")});
  // A proper dictionary without entries, which is a success with an empty list and not an error.
  MakeDictionary(d.file("nothing.db"), {});
  // The loose schema accepts the NULL that the UPDATE stores, so the query itself works and the
  // failure comes when the row is read.
  MakeDb(d.file("nullgroup.db"), testing::LooseDictionarySchema() + testing::InsertSql({Row("ko-en")}) +
                                     "UPDATE entries SET dictionary_group_id = NULL;");
  MakeDb(d.file("notables.db"), "CREATE TABLE t(x);");
  // SQLite files begin with a fixed 16-byte signature, which this text lacks. An empty file would
  // not do, as SQLite takes it for an empty database.
  d.Write("notdb.db", "this is not a database, just some text that is long enough to be a header\n");
  // Picked up from the working directory without --config. Because of it, a case that wants no
  // configured database has to point to another file, as none.ini does, and the missing none.ini
  // counts as no configuration.
  d.Write("config.ini", "[database]\npath = dicts\n");
}

// {cwd} stands for the directory a case runs in. This names the directory and not one file, so
// both databases are opened.
const std::string kDb = "--db={cwd}/dicts";
const std::string kRequired =
    "error: database path is required: set --db (file or directory), QUILLIX_DB_PATH, or [database].path in "
    "config\n";

// The cases fix the order of the checks. Without a command nothing is validated, so a bogus mode
// and a bad path still print the usage. An unknown command is noticed after the databases are
// opened, so with /nowhere the path error wins. After --, -h is a word that asks for the usage and
// exits with 0, whereas -h as an option prints the option listing and exits with 1.
TEST(Spine, UsageHelpAndOptionErrors) {
  const std::vector<Case> cases = {
      {"no arguments", {}, kUsage, "", 0},
      {"options only: nothing examined", {"--output", "bogus", "--db", "nowhere"}, kUsage, "", 0},
      {"bad output mode",
       {"--output", "bogus", "groups"},
       "",
       "error: invalid --output \"bogus\" (expected rich|plain|md|json|xml)\n",
       1},
      {"help request", {"-h"}, kGlobalListing, "error: flag: help requested\n", 1},
      {"undefined option",
       {"--bogus", "groups"},
       "flag provided but not defined: -bogus\n" + kGlobalListing,
       "error: flag provided but not defined: -bogus\n",
       1},
      {"bad integer",
       {"--limit", "x", "groups"},
       "invalid value \"x\" for flag -limit: parse error\n" + kGlobalListing,
       "error: invalid value \"x\" for flag -limit: parse error\n",
       1},
      // Help needs no dictionary.
      {"help word without a database", {"help"}, kUsage, "", 0},
      {"-- -h", {"--", "-h"}, kUsage, "", 0},
      {"version without a database",
       {"--db", "nowhere", "version"},
       "quillix " + std::string(kVersion) + "\n",
       "",
       0},
      {"version takes no options",
       {"version", "--output", "json"},
       "flag provided but not defined: -output\nUsage of version:\n",
       "error: flag provided but not defined: -output\n",
       1},
      {"-- --help", {"--db", "nowhere", "--", "--help"}, kUsage, "", 0},
      {"unknown command",
       {kDb, "frobnicate"},
       "",
       "error: unknown command \"frobnicate\"\n\n" + kUsage + "\n",
       1},
      {"command words are case-sensitive",
       {kDb, "Groups"},
       "",
       "error: unknown command \"Groups\"\n\n" + kUsage + "\n",
       1},
      {"an unknown word is reported once the dictionaries are open",
       {"--db", "/nowhere", "frobnicate"},
       "",
       "error: stat sqlite path: stat /nowhere: no such file or directory\n",
       1},
  };
  RunCases(cases, Prepare);
}

// Paths are trimmed and made absolute before use: ' empty ' is reported as {cwd}/empty. The
// configuration path is reported as it was given.
TEST(Spine, ConfigurationAndStoreErrors) {
  // In the environment case QUILLIX_CONFIG points away from config.ini, so the listing can come
  // only from QUILLIX_DB_PATH. The largest timeout is 2^63 - 1 seconds, which would overflow 64
  // bits if multiplied into a smaller unit, and a wrapped or negative value must not make the
  // query expire at once.
  const std::vector<Case> cases = {
      {"no database configured", {"--config", "none.ini", "groups"}, "", kRequired, 1},
      {"config is a directory",
       {"--config", "conf", "groups"},
       "",
       "error: load ini config: read conf: is a directory\n",
       1},
      {"missing path",
       {"--db", "missing", "groups"},
       "",
       "error: stat sqlite path: stat {cwd}/missing: no such file or directory\n",
       1},
      {"empty directory",
       {"--db", " empty ", "groups"},
       "",
       "error: no .db files found in directory: {cwd}/empty\n",
       1},
      {"not a database",
       {"--db", "notdb.db", "groups"},
       "",
       "error: query groups: file is not a database\n",
       1},
      {"no entries table",
       {"--db", "notables.db", "groups"},
       "",
       "error: query groups: no such table: entries\n",
       1},
      {"environment hint",
       {"--output=plain", "groups"},
       "en-ko\nko-en\nx<&\"'>\n",
       "",
       0,
       {{"QUILLIX_DB_PATH", " {cwd}/dicts "}, {"QUILLIX_CONFIG", "none.ini"}}},
      {"config file in the working directory",
       {"--output", "plain", "groups"},
       "en-ko\nko-en\nx<&\"'>\n",
       "",
       0},
      {"huge timeout does not overflow",
       {kDb, "--timeout", "9223372036854775807", "--output=plain", "groups"},
       "en-ko\nko-en\nx<&\"'>\n",
       "",
       0},
      {"negative timeout means the default",
       {kDb, "--timeout", "-5", "--output=plain", "groups"},
       "en-ko\nko-en\nx<&\"'>\n",
       "",
       0},
  };
  RunCases(cases, Prepare);
}

TEST(Spine, NullGroupFailsScan) {
  TempDir d;
  Prepare(d);
  const auto r = testing::RunProcess({QUILLIX_BIN, "--db", "nullgroup.db", "groups"}, d.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // 'scan group' marks a failure while reading a row, as opposed to 'query groups' for a statement
  // that cannot run. The text after it is left open.
  EXPECT_TRUE(r.err.starts_with("error: scan group: ")) << r.err;
}

// download reaches its handler without a configuration or a database.
TEST(Spine, DownloadNeedsNoDatabase) {
  // Prepare is not called, so there is no config.ini here that could supply a database path.
  TempDir d;
  // What download does without arguments is not fixed here. The test requires only that the
  // missing database is not what it complains about.
  const auto r = testing::RunProcess({QUILLIX_BIN, "--output", "json", "download"}, d.path());
  EXPECT_EQ(r.err.find("database path is required"), std::string::npos) << r.err;
  // The output mode is still checked before the command runs, even for a command without a
  // database.
  const auto bad = testing::RunProcess({QUILLIX_BIN, "--output", "bogus", "download"}, d.path());
  EXPECT_EQ(bad.err, "error: invalid --output \"bogus\" (expected rich|plain|md|json|xml)\n");
}

TEST(Groups, EveryModeAndOption) {
  // The default reads "json" here because the global --output value becomes the default of the
  // command's own option.
  const std::string listing_json =
      "Usage of groups:\n  -output string\n    \toutput mode: rich|plain|md|json|xml (default \"json\")\n";
  // Mode names are trimmed and ignore case, an empty one means rich, and words after the options
  // are ignored. A global option such as --limit is refused after the command word. The formats
  // differ in what they escape: XML replaces the special characters, with numeric references for
  // the quotes, JSON escapes the double quote alone, and Markdown and plain text print the name as
  // it is.
  const std::vector<Case> cases = {
      {"rich", {kDb, "groups"}, "\x1b[1;36m📚 Dictionary Groups (3)\x1b[0m\nen-ko\nko-en\nx<&\"'>\n", "", 0},
      {"plain", {kDb, "--output", "plain", "groups"}, "en-ko\nko-en\nx<&\"'>\n", "", 0},
      {"md",
       {kDb, "groups", "--output", "MD"},
       "# Dictionary Groups\n\n- `en-ko`\n- `ko-en`\n- `x<&\"'>`\n",
       "",
       0},
      {"json",
       {kDb, "--output", " JSON ", "groups"},
       "[\n  \"en-ko\",\n  \"ko-en\",\n  \"x<&\\\"'>\"\n]\n",
       "",
       0},
      {"xml",
       {kDb, "groups", "--output=xml"},
       "<groups>\n  <group>en-ko</group>\n  <group>ko-en</group>\n  <group>x&lt;&amp;&#34;&#39;&gt;</group>\n"
       "</groups>\n",
       "",
       0},
      {"command option wins",
       {kDb, "--output", "md", "groups", "--output", "plain", "extra", "words"},
       "en-ko\nko-en\nx<&\"'>\n",
       "",
       0},
      {"empty output means rich",
       {kDb, "--output=", "groups", "--output", ""},
       "\x1b[1;36m📚 Dictionary Groups (3)\x1b[0m\nen-ko\nko-en\nx<&\"'>\n",
       "",
       0},
      {"global limit is no groups option",
       {kDb, "--output=json", "groups", "--limit", "5"},
       "flag provided but not defined: -limit\n" + listing_json,
       "error: flag provided but not defined: -limit\n",
       1},
      {"groups help shows the effective default",
       {kDb, "--output=json", "groups", "-h"},
       listing_json,
       "error: flag: help requested\n",
       1},
      {"bad command output mode",
       {kDb, "groups", "--output", "html"},
       "",
       "error: invalid --output \"html\" (expected rich|plain|md|json|xml)\n",
       1},
  };
  RunCases(cases, Prepare);
}

// No groups is a success in the five modes. JSON and XML then close on the same line, Markdown
// keeps the blank line after its heading, and plain prints nothing.
TEST(Groups, EmptyDatabase) {
  const std::string db = "--db={cwd}/nothing.db";
  const std::vector<Case> cases = {
      {"rich", {db, "groups"}, "\x1b[1;36m📚 Dictionary Groups (0)\x1b[0m\n", "", 0},
      {"plain", {db, "--output=plain", "groups"}, "", "", 0},
      {"md", {db, "--output=md", "groups"}, "# Dictionary Groups\n\n", "", 0},
      {"json", {db, "--output=json", "groups"}, "[]\n", "", 0},
      {"xml", {db, "--output=xml", "groups"}, "<groups></groups>\n", "", 0},
  };
  RunCases(cases, Prepare);
}

}  // namespace
}  // namespace quillix::e2e
