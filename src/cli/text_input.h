// Reading a text from a descriptor (standard input) while a stop signal
// may arrive: a read that waits ends when the signal's descriptor becomes
// readable.
#pragma once

#include <cstddef>

#include "base/error.h"

namespace quillix::cli {

// Reads up to `size` bytes; 0 at the end of the input. A stop signal gives
// "context canceled"; a failed read "read <what>: <reason>".
Result<std::size_t> ReadSome(int fd, int stop_fd, char* buf, std::size_t size);

}  // namespace quillix::cli
