#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "download/command.h"

namespace quillix::cli {

Status RunDownload(const Invocation& in) {
  FlagSet fs("download");
  const DownloadOptions opt(fs, download::DefaultReleaseApi());
  if (auto st = fs.Parse(in.args); !st) return st;
  return download::RunDownload(
      {.list = *opt.list,
       .name = *opt.name,
       .out = *opt.out,
       .extract = *opt.extract,
       .release_api = *opt.release_api},
      *in.ctx,
      in.mode == OutputMode::kJson ? download::ListingFormat::kJson : download::ListingFormat::kText);
}

}  // namespace quillix::cli
