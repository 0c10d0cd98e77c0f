// The local release server of the download and end-to-end tests
// (release_server.py), started on 127.0.0.1 on a free port over a fresh
// directory.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "support/fixture.h"

namespace quillix::testing {

class ReleaseServer {
 public:
  ReleaseServer();
  // An HTTPS server with the certificate and key of these PEM files.
  ReleaseServer(const std::string& cert, const std::string& key);
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  // "http://127.0.0.1:<port>" (https for the HTTPS server)
  const std::string& base() const { return base_; }
  std::string url(std::string_view path) const { return base_ + "/" + std::string(path); }
  // Places a file the server serves at /<name>.
  void Put(std::string_view name, std::string_view content) const { root_.Write(name, content); }
  // The lines of the request log, "path<TAB>User-Agent<TAB>Accept".
  std::string RequestLog() const;
  // Ends the server at once (SIGKILL), as a crash would, in the middle of
  // whatever it was sending.
  void Kill();

 private:
  TempDir root_;
  pid_t pid_ = -1;
  std::string base_;
};

}  // namespace quillix::testing
