// The system calls on file descriptors that every module makes alike, and
// the one form of their errors: "<operation> <path>: <reason>".
#pragma once

#include <string_view>

#include "base/error.h"

namespace quillix {

// "<op> <path>: <strerror of err>".
Error SystemError(std::string_view op, std::string_view path, int err);

// Writes all of `bytes` to `fd`, again after an interrupted or short write.
// A failure reads "write <what>: <reason>".
Status WriteAll(int fd, std::string_view bytes, std::string_view what);

}  // namespace quillix
