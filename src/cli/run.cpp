#include "cli/run.h"

#include <cstdlib>

#include "base/stop.h"
#include "base/strconv.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "cli/timeout.h"
#include "cli/usage.h"
#include "config/config.h"

namespace quillix::cli {

namespace {

std::string DbHint(const std::string& flag_value) {
  std::string hint(utf8::TrimSpace(flag_value));
  if (hint.empty()) {
    if (const char* env = std::getenv("QUILLIX_DB_PATH")) hint = utf8::TrimSpace(env);
  }
  return hint;
}

}  // namespace

namespace {

// Reads the configuration and opens the store when the command needs them,
// then runs it under a deadline that `stop` cancels too.
Status Dispatch(const GlobalOptions& opt, const Args& rest, OutputMode mode, const Context& stop,
                int stop_fd) {
  const std::string& word = rest.front();
  const Args command_args(rest.begin() + 1, rest.end());
  const Command* command = FindCommand(word);
  Invocation in{.args = command_args, .mode = mode, .ctx = &stop, .stop = &stop, .stop_fd = stop_fd};
  if (command && command->needs == Needs::kNothing) return command->run(in);

  // An unknown word is reported once the dictionaries are found and open.
  auto settings = config::Load(*opt.config, DbHint(*opt.db));
  if (!settings) return Fail(settings.error());
  // A process that runs one lookup never reads a page twice: each database's
  // pages are freed once read, and the next one reuses their memory.
  // A server reads each database with a few handles, so that lookups side
  // by side do not wait for each other.
  const bool serving = command && command->needs == Needs::kDictionaryUntilStopped;
  auto store = serving ? db::Store::Open(settings->db_path, db::PageCache::kKeep, db::ServingHandles())
                       : db::Store::Open(settings->db_path, db::PageCache::kFreeAfterRead);
  if (!store) return Fail(store.error());

  in.timeout = TimeoutFromSeconds(*opt.timeout);
  const Context ctx = Context::WithTimeout(stop, in.timeout);
  in.ctx = &ctx;
  in.store = store->get();
  in.defaults = {
      .group = opt.group->empty() ? settings->default_group : *opt.group,
      .limit = *opt.limit > 0 ? *opt.limit : settings->default_limit,
      .source_prefix = std::string(utf8::TrimSpace(*opt.source_prefix)),
      .forms = settings->forms,
  };
  Status result =
      command ? command->run(in) : Fail("unknown command " + Quote(word) + "\n\n" + std::string(kUsage));
  ctx.Cancel();
  (void)(*store)->Close();
  return result;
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

  // From here an interrupt or termination signal cancels `stop`, and with it
  // whatever the command is doing.
  const Context stop = Context::Background();
  auto signals = StopSignals::Install(stop);
  if (!signals) return Fail(signals.error());
  Status result = Dispatch(opt, rest, *mode, stop, (*signals)->fd());
  // A command cut short by a signal reports the cancellation, whatever it
  // stopped with (an interrupted statement, a transfer given up).
  if (auto e = stop.Err()) return Fail(std::move(*e));
  return result;
}

}  // namespace quillix::cli
