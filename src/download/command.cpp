#include "download/command.h"

#include <signal.h>

#include <cstdio>

#include "base/controls.h"
#include "base/strconv.h"
#include "base/utf8.h"
#include "download/archive.h"
#include "download/catalog.h"
#include "download/fetch.h"
#include "download/files.h"
#include "download/module_loader.h"

#ifndef QUILLIX_RELEASE_API
#error "QUILLIX_RELEASE_API must name the default release endpoint"
#endif

namespace quillix::download {

namespace {

// Progress lines: a failure to write them does not stop the command.
void Say(const std::string& line) {
  const std::string text = controls::TerminalSafe(line, controls::Keep::kNothing) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void SayDownloading(const ReleaseAsset& asset, const ReleaseMetadata& meta, const std::string& path) {
  Say("Downloading " + asset.name);
  if (!meta.source_dict.empty()) Say("  source_dict: " + meta.source_dict);
  if (!meta.direction.empty()) Say("  direction: " + meta.direction);
  if (meta.word_count > 0) Say("  word_count: " + std::to_string(meta.word_count));
  Say("  to: " + path);
}

Status Fetch(const QxDownloadModule& m, const Context& ctx, const ReleaseAsset& asset,
             const ReleaseMetadata& meta, const std::string& dir, bool extract) {
  // The release names the file: only a plain archive name may be written,
  // never one that replaces a dotfile or the program's own files.
  const auto file_name = ArchiveFileName(asset.name);
  if (!file_name) {
    return Fail("refusing asset " + Quote(asset.name) +
                ": an archive is saved only under a plain file name ending in \".zip\"");
  }
  auto sha256 = Sha256FromDigest(asset.digest);
  if (!sha256) return Fail(Error::Wrap("asset " + Quote(asset.name), sha256.error()));
  const std::string path = dir + "/" + *file_name;
  SayDownloading(asset, meta, path);
  ProgressBar progress = ProgressBar::ForStderr();
  if (auto st = DownloadFile(m, ctx, asset.download_url, path, *sha256, progress); !st) return st;
  Say("Saved: " + path);
  if (!extract) return {};
  const ExtractResult r = ExtractDbFiles(m, ctx, path, dir);
  if (!r.status) return r.status;
  Say("Extracted " + std::to_string(r.count) + " .db file(s) into " + dir);
  return {};
}

Status Run(const DownloadOptions& o, const Context& ctx, ListingFormat format) {
  auto m = LoadDownloadModule();
  if (!m) return Fail(m.error());
  auto catalog = FetchReleaseCatalog(**m, ctx, o.release_api);
  if (!catalog) return Fail(catalog.error());
  const std::string_view name = utf8::TrimSpace(o.name);
  if (o.list) {
    if (auto st = PrintReleaseCatalog(catalog->assets, catalog->metadata, format); !st) return st;
    if (name.empty()) return {};
  }
  if (name.empty()) return Fail("download requires --name (or use --list to browse available dictionaries)");
  auto chosen = ResolveReleaseAsset(catalog->assets, catalog->metadata, name);
  if (!chosen) return Fail(chosen.error());
  auto dir = EnsureDir(o.out);
  if (!dir) return Fail(dir.error());
  return Fetch(**m, ctx, chosen->first, chosen->second, *dir, o.extract);
}

}  // namespace

std::string_view DefaultReleaseApi() { return QUILLIX_RELEASE_API; }

Status RunDownload(const DownloadOptions& options, const Context& ctx, ListingFormat format) {
  // A reader of standard output that goes away (download ... | head -n 1)
  // must not end the command between saving and extracting: writes to it
  // then fail quietly instead.
  struct sigaction ignore {
  }, old_pipe{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old_pipe);
  Status st = Run(options, ctx, format);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  if (st) return st;
  // Errors carry names and answers from the server onto the terminal.
  const std::string safe = controls::TerminalSafe(st.error().message(), controls::Keep::kLineFeedAndTab);
  if (safe == st.error().message()) return st;
  return Fail(safe);
}

}  // namespace quillix::download
