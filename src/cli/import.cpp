/*
 * Passes the import command's options, and the words left after them as inputs, to the import
 * module. It supplies a group when none was named and reports the outcome.
 */
#include "import/import.h"

#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"

namespace quillix::cli {

namespace {

constexpr std::string_view kDefaultImportGroup = "ko-en";

}  // namespace

// The inputs follow the options; the progress goes to a terminal's standard
// error, the summary line to standard output.
Status RunImport(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const ops::Args& v = parsed->values;
  ProgressBar progress = ProgressBar::ForStderr();
  // An empty group text counts as none given. The result is kept because it decides both the group
  // used and the note afterwards.
  const bool default_group = v.Text("group").empty();
  auto summary = import::Import({.out = v.Text("out"),
                                 .group = default_group ? std::string(kDefaultImportGroup) : v.Text("group"),
                                 .source = v.Text("source"),
                                 .license = v.Text("license"),
                                 .force = v.Bool("force"),
                                 .inputs = parsed->rest},
                                *in.ctx, progress);
  if (!summary) return Fail(std::move(summary.error()));
  // Comes after the error check, so a failed import never says where its entries are.
  if (default_group)
    WriteStderr("import: no --group given: the entries are in group " + std::string(kDefaultImportGroup) +
                " (--group SOURCE-TARGET for another)\n");
  return WriteStdout(*summary + "\n");
}

}  // namespace quillix::cli
