#include "cli/run.h"

#include <cstdlib>

#include "base/strconv.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "config/config.h"

namespace quillix::cli {

std::chrono::nanoseconds TimeoutFromSeconds(std::int64_t seconds) {
  constexpr std::int64_t kMaxSeconds = std::int64_t{100} * 365 * 24 * 3600;  // "forever"
  if (seconds <= 0) return std::chrono::seconds(60);
  return std::chrono::seconds(seconds > kMaxSeconds ? kMaxSeconds : seconds);
}

namespace {

bool IsHelpWord(const std::string& w) { return w == "help" || w == "-h" || w == "--help"; }

struct GlobalOptions {
  explicit GlobalOptions(FlagSet& fs)
      : config(fs.String("config", "", "INI config path")),
        db(fs.String("db", "", "SQLite DB path")),
        group(fs.String("group", "", "dictionary group")),
        limit(fs.Int("limit", 0, "result limit")),
        timeout(fs.Int("timeout", 60, "query timeout in seconds")),
        output(fs.String("output", "rich", "output mode: rich|plain|md|json|xml")),
        source_prefix(fs.String("source-prefix", "", "filter by source_dict prefix")) {}
  std::string* config;
  std::string* db;
  std::string* group;
  std::int64_t* limit;
  std::int64_t* timeout;
  std::string* output;
  std::string* source_prefix;
};

std::string DbHint(const std::string& flag_value) {
  std::string hint(utf8::TrimSpace(flag_value));
  if (hint.empty()) {
    if (const char* env = std::getenv("QUILLIX_DB_PATH")) hint = utf8::TrimSpace(env);
  }
  return hint;
}

Status Dispatch(const Context& ctx, const db::Store& store, const LookupDefaults& d, const std::string& word,
                const Args& rest, OutputMode mode) {
  if (word == "groups") return RunGroups(ctx, store, rest, mode);
  if (word == "exact") return RunExact(ctx, store, d, rest, mode);
  if (word == "prefix") return RunPrefix(ctx, store, d, rest, mode);
  if (word == "meaning") return RunMeaning(ctx, store, d, rest, mode);
  if (word == "serve" || word == "mcp") return Fail(word + ": not available in this build yet");
  return Fail("unknown command " + Quote(word) + "\n\n" + std::string(kUsage));
}

}  // namespace

Status Run(const Args& args) {
  if (args.empty()) return WriteStdout(kUsage);

  FlagSet fs("quillix");
  GlobalOptions opt(fs);
  if (auto st = fs.Parse(args); !st) return st;
  const Args& rest = fs.Args();
  if (rest.empty()) return WriteStdout(kUsage);

  auto mode = ParseOutputMode(*opt.output);
  if (!mode) return Fail(mode.error());

  // Help and download need no dictionary: a user without one must be able
  // to read the usage and fetch a dictionary.
  const std::string& word = rest.front();
  const Args command_args(rest.begin() + 1, rest.end());
  if (IsHelpWord(word)) return WriteStdout(kUsage);
  if (word == "download") return RunDownload(command_args, *mode);

  auto settings = config::Load(*opt.config, DbHint(*opt.db));
  if (!settings) return Fail(settings.error());
  auto store = db::Store::Open(settings->db_path);
  if (!store) return Fail(store.error());

  const Context ctx = Context::WithTimeout(Context::Background(), TimeoutFromSeconds(*opt.timeout));
  LookupDefaults defaults{
      .group = opt.group->empty() ? settings->default_group : *opt.group,
      .limit = *opt.limit > 0 ? *opt.limit : settings->default_limit,
      .source_prefix = std::string(utf8::TrimSpace(*opt.source_prefix)),
  };
  Status result = Dispatch(ctx, **store, defaults, word, command_args, *mode);
  ctx.Cancel();
  (void)(*store)->Close();
  return result;
}

}  // namespace quillix::cli
