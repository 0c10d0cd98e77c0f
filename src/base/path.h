// File paths as the program reports and opens them.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix {

// `path` made absolute against the working directory and cleaned lexically:
// "//" collapsed, "." dropped, ".." resolved, no trailing "/". An absolute
// path is returned as it is when `clean_absolute` is false. Fails with
// "getwd: <reason>" when the working directory cannot be read.
Result<std::string> AbsolutePath(std::string_view path, bool clean_absolute = true);

// The folder part of `path`: everything before its last "/", "/" for a file
// at the root, "." for a bare name.
std::string DirectoryOf(const std::string& path);

}  // namespace quillix
