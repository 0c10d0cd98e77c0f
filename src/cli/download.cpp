/*
 * Turns the download command's parsed options into a request for the download module, whose Status
 * becomes the command's own.
 */
#include "cli/commands.h"
#include "cli/option_sets.h"
#include "download/command.h"

namespace quillix::cli {

Status RunDownload(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const ops::Args& v = parsed->values;
  return download::RunDownload(
      {.list = v.Bool("list"),
       .name = v.Text("name"),
       .out = v.Text("out"),
       .extract = v.Bool("extract"),
       .release_api = v.Text("release-api")},
      *in.ctx,
      in.mode == OutputMode::kJson ? download::ListingFormat::kJson : download::ListingFormat::kText);
}

}  // namespace quillix::cli
