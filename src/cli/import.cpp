#include "import/import.h"

#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"

namespace quillix::cli {

// The inputs follow the options; the progress goes to a terminal's standard
// error, the summary line to standard output.
Status RunImport(const Invocation& in) {
  FlagSet fs("import");
  const ImportOptions opt(fs);
  if (auto st = fs.Parse(in.args); !st) return st;
  ProgressBar progress = ProgressBar::ForStderr();
  auto summary = import::Import({.out = *opt.out,
                                 .group = *opt.group,
                                 .source = *opt.source,
                                 .license = *opt.license,
                                 .force = *opt.force,
                                 .inputs = fs.Args()},
                                *in.ctx, progress);
  if (!summary) return Fail(std::move(summary.error()));
  return WriteStdout(*summary + "\n");
}

}  // namespace quillix::cli
