// The query parameters of the API routes, read by the rows of the table of
// operations (ops/operations.h): each reader takes the first value of its
// parameter and falls back to the server's default.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "ops/args.h"
#include "ops/operations.h"
#include "rest/url.h"

namespace quillix::rest {

// What the routes fall back to; fixed when the server starts.
using Defaults = ops::RunDefaults;

// The values of an operation's parameters in a query: a text trimmed (blank:
// the default), a number as its row says for REST (limit: positive, else the
// default), a boolean by ResolveBool, a timeout in positive whole seconds.
// Parameters that REST does not offer are at their defaults.
ops::Args ReadQuery(const ops::Operation& op, const QueryValues& q, const Defaults& defaults);

// The value of `key`, trimmed of white space at both ends.
std::string Trimmed(const QueryValues& q, std::string_view key);

// `key` trimmed, or the default unchanged when that is empty.
std::string ResolveText(const QueryValues& q, std::string_view key, const std::string& def);
// `key` when it is a positive base-10 integer, else the default.
std::int64_t ResolvePositive(const QueryValues& q, std::string_view key, std::int64_t def);
// `key` in whole seconds when positive, else the default. A count of seconds
// too large for the duration gives the longest duration.
std::chrono::nanoseconds ResolveSeconds(const QueryValues& q, std::string_view key,
                                        std::chrono::nanoseconds def);
// ResolveSeconds of `timeout`: the deadline of a request.
std::chrono::nanoseconds ResolveTimeout(const QueryValues& q, std::chrono::nanoseconds def);
// 1/y/on/yes/true and 0/n/no/off/false in any case, with blanks around them;
// anything else gives the fallback.
bool ResolveBool(std::string_view text, bool fallback);

}  // namespace quillix::rest
