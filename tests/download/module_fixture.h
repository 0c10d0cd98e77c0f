// The download module and one local release server shared by a test suite,
// and helpers to look at the files a case leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "download/module_api.h"
#include "support/fixture.h"
#include "support/release_server.h"

namespace quillix::testing {

class ModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static const QxDownloadModule& module() { return *module_; }
  static ReleaseServer& server() { return *server_; }

 private:
  static const QxDownloadModule* module_;
  static std::unique_ptr<ReleaseServer> server_;
};

// Every regular file of a directory (not recursive) with its content.
std::map<std::string, std::string> FilesIn(const std::string& dir);

// The permission bits of a file.
unsigned ModeOf(const std::string& path);

// The permission bits a new file gets under the current file-creation mask.
unsigned NewFileMode();

}  // namespace quillix::testing
