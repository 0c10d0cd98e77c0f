#include "cli/commands.h"
#include "cli/flags.h"
#include "download/command.h"

namespace quillix::cli {

Status RunDownload(const Invocation& in) {
  FlagSet fs("download");
  bool* list = fs.Bool("list", false, "list downloadable dictionaries from latest release");
  std::string* name = fs.String(
      "name", "",
      "dictionary asset name or source_dict to download (for example, lingoes-naver-english-korean)");
  std::string* out = fs.String("out", ".", "output directory for downloaded files");
  bool* extract = fs.Bool("extract", true, "extract .db files from the downloaded zip");
  std::string* api =
      fs.String("release-api", std::string(download::DefaultReleaseApi()), "latest release API endpoint");
  if (auto st = fs.Parse(in.args); !st) return st;
  return download::RunDownload(
      {.list = *list, .name = *name, .out = *out, .extract = *extract, .release_api = *api}, in.mode);
}

}  // namespace quillix::cli
