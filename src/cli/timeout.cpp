/*
 * Turns a count of seconds into nanoseconds that fit in 64 bits.
 */
#include "cli/timeout.h"

namespace quillix::cli {

std::chrono::nanoseconds TimeoutFromSeconds(std::int64_t seconds) {
  // 3,153,600,000 s is about 3.15e18 ns, below the 64-bit limit of about 9.22e18.
  constexpr std::int64_t kMaxSeconds = std::int64_t{100} * 365 * 24 * 3600;  // "forever"
  if (seconds <= 0) return std::chrono::seconds(60);
  return std::chrono::seconds(seconds > kMaxSeconds ? kMaxSeconds : seconds);
}

}  // namespace quillix::cli
