#include "import/import.h"

#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"

namespace quillix::cli {

namespace {

constexpr std::string_view kDefaultImportGroup = "ko-en";

}  // namespace

// The inputs follow the options; the progress goes to a terminal's standard
// error, the summary line to standard output.
Status RunImport(const Invocation& in) {
  FlagSet fs("import");
  const ImportOptions opt(fs);
  if (auto st = fs.Parse(in.args); !st) return st;
  ProgressBar progress = ProgressBar::ForStderr();
  const bool default_group = opt.group->empty();
  auto summary = import::Import({.out = *opt.out,
                                 .group = default_group ? std::string(kDefaultImportGroup) : *opt.group,
                                 .source = *opt.source,
                                 .license = *opt.license,
                                 .force = *opt.force,
                                 .inputs = fs.Args()},
                                *in.ctx, progress);
  if (!summary) return Fail(std::move(summary.error()));
  if (default_group)
    WriteStderr("import: no --group given: the entries are in group " + std::string(kDefaultImportGroup) +
                " (--group SOURCE-TARGET for another)\n");
  return WriteStdout(*summary + "\n");
}

}  // namespace quillix::cli
