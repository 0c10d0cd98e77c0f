// The download command: list the latest release's dictionaries, save the
// chosen archive and unpack its databases.
#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "download/catalog.h"

namespace quillix::download {

struct DownloadOptions {
  bool list = false;
  std::string name;
  std::string out = ".";
  bool extract = true;
  std::string release_api;
};

// The release endpoint built in (the QUILLIX_RELEASE_API build setting).
std::string_view DefaultReleaseApi();

// Runs the command after its options are parsed. The list is printed in
// `format`; the progress lines are plain text whatever it is. A cancelled
// `ctx` stops a transfer or an extraction at its next check, with its error
// and without leaving a partial file.
Status RunDownload(const DownloadOptions& options, const Context& ctx, ListingFormat format);

}  // namespace quillix::download
