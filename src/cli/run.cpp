#include "cli/run.h"

#include <cstdlib>

#include "base/stop.h"
#include "base/strconv.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "cli/usage.h"
#include "config/config.h"
#include "download/command.h"
#include "ops/operations.h"
#include "service/service.h"

namespace quillix::cli {

namespace {

// The flag wins over QUILLIX_DB_PATH. A flag of blanks only counts as not given.
std::string DbHint(const std::string& flag_value) {
  std::string hint(utf8::TrimSpace(flag_value));
  if (hint.empty()) {
    if (const char* env = std::getenv("QUILLIX_DB_PATH")) hint = utf8::TrimSpace(env);
  }
  return hint;
}

// Reads the configuration and opens the dictionaries when the command needs
// them, then runs it under a deadline that `stop` cancels too.
Status Dispatch(const ops::Args& global, const Args& rest, OutputMode mode, const Context& stop,
                const StopSignals& signals) {
  const int stop_fd = signals.fd();
  const std::string& word = rest.front();
  const Args command_args(rest.begin() + 1, rest.end());
  const ops::Operation* op = ops::FindCommand(word);
  // Commands that need no dictionary know the release feed, not the run's
  // lookup defaults.
  ops::RunDefaults defaults{.output = std::string(render::ModeName(mode)),
                            .release_api = std::string(download::DefaultReleaseApi())};
  if (op && op->needs == ops::Needs::kNothing) {
    return RunCommand({.op = *op,
                       .args = command_args,
                       .mode = mode,
                       .ctx = &stop,
                       .stop_fd = stop_fd,
                       .defaults = std::move(defaults)});
  }

  // An unknown word is reported once the dictionaries are found and open.
  auto settings = config::Load(global.Text("config"), DbHint(global.Text("db")));
  if (!settings) return Fail(settings.error());
  auto service =
      service::Service::Open(settings->db_path, op ? op->needs : ops::Needs::kOneShot, settings->forms);
  if (!service) return Fail(service.error());

  // The global --limit and the configured one: 0 and negative give the
  // configuration's (see the row of the global --limit).
  const std::int64_t limit = global.Int("limit");
  defaults.group = global.Text("group").empty() ? settings->default_group : global.Text("group");
  defaults.limit = limit > 0 ? limit : settings->default_limit;
  defaults.timeout = global.Duration("timeout");
  defaults.source_prefix = std::string(utf8::TrimSpace(global.Text("source-prefix")));
  const Context ctx = Context::WithTimeout(stop, defaults.timeout);
  Status result = op ? RunCommand({.op = *op,
                                   .args = command_args,
                                   .mode = mode,
                                   .ctx = &ctx,
                                   .stop = &stop,
                                   .stop_fd = stop_fd,
                                   .reload_fd = signals.reload_fd(),
                                   .service = service->get(),
                                   .defaults = std::move(defaults)})
                     : Fail("unknown command " + Quote(word) + "\n\n" + std::string(kUsage));
  ctx.Cancel();
  (void)(*service)->Close();
  return result;
}

}  // namespace

Status Run(const Args& args) {
  if (args.empty()) return WriteStdout(kUsage);

  FlagSet fs("quillix");
  const OptionSet options(fs, ops::GlobalOptions(), {});
  if (auto st = fs.Parse(args); !st) return st;
  const Args& rest = fs.Args();
  if (rest.empty()) return WriteStdout(kUsage);
  const ops::Args global = options.Values();

  auto mode = ParseOutputMode(global.Text("output"));
  if (!mode) return Fail(mode.error());

  // From here an interrupt or termination signal cancels `stop`, and with it
  // whatever the command is doing.
  const Context stop = Context::Background();
  // A server takes a hang-up as the word to open its dictionaries again.
  const ops::Operation* op = ops::FindCommand(rest.front());
  auto signals = StopSignals::Install(stop, {.hangup_reloads = op && op->id == ops::Id::kServe});
  if (!signals) return Fail(signals.error());
  Status result = Dispatch(global, rest, *mode, stop, **signals);
  // A command cut short by a signal reports the cancellation, whatever it
  // stopped with (an interrupted statement, a transfer given up).
  if (auto e = stop.Err()) return Fail(std::move(*e));
  return result;
}

}  // namespace quillix::cli
