// The query parameter readers of the API routes: each takes the first value
// of its parameter and falls back to the server's default.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "rest/url.h"

namespace quillix::rest {

// What the routes fall back to; fixed when the server starts.
struct Defaults {
  std::string group;
  std::int64_t limit = 20;
  std::chrono::nanoseconds timeout = std::chrono::seconds(60);
  std::string source_prefix;  // trimmed
};

// The value of `key`, trimmed of white space at both ends.
std::string Trimmed(const QueryValues& q, std::string_view key);

// `group` trimmed, or the default unchanged when that is empty.
std::string ResolveGroup(const QueryValues& q, const std::string& def);
// `source_prefix` trimmed, or the default unchanged when that is empty.
std::string ResolveSourcePrefix(const QueryValues& q, const std::string& def);
// `limit` when it is a positive base-10 integer, else the default.
std::int64_t ResolveLimit(const QueryValues& q, std::int64_t def);
// `timeout` whole seconds when positive, else the default. A count of seconds
// too large for the duration gives the longest duration.
std::chrono::nanoseconds ResolveTimeout(const QueryValues& q, std::chrono::nanoseconds def);
// 1/y/on/yes/true and 0/n/no/off/false in any case, with blanks around them;
// anything else gives the fallback.
bool ResolveBool(std::string_view text, bool fallback);

}  // namespace quillix::rest
