/*
 * Gives one minute for 0 or -5 and leaves positive counts to TimeoutOfSeconds.
 */
#include "cli/timeout.h"

#include "base/context.h"

namespace quillix::cli {

std::chrono::nanoseconds TimeoutFromSeconds(std::int64_t seconds) {
  if (seconds <= 0) return std::chrono::seconds(60);
  return TimeoutOfSeconds(seconds);
}

}  // namespace quillix::cli
