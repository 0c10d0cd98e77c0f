// The built-in defaults of every front end, spelt once: how many results a
// lookup gives when nothing else says, and how long it may take.
#pragma once

#include <chrono>
#include <cstdint>

namespace quillix::ops {

// The limit when neither an option nor the configuration sets one.
inline constexpr std::int64_t kDefaultLimit = 20;

// The deadline of one command, request or call when --timeout is 0 or
// negative and the request names none.
inline constexpr std::chrono::seconds kDefaultTimeout{60};

}  // namespace quillix::ops
