// The --timeout option as a duration.
#pragma once

#include <chrono>
#include <cstdint>

namespace quillix::cli {

// 60 s when 0 or negative, clamped so that huge values never overflow.
std::chrono::nanoseconds TimeoutFromSeconds(std::int64_t seconds);

}  // namespace quillix::cli
