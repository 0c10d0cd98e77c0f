// Readers for the arguments of a tool call. `args` is the call's
// "arguments" value: normally an object, possibly null or anything else.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::mcp {

// A string argument as sent (empty included, nothing trimmed). Fails with
// `required argument "name" not found` when it is absent or `args` is no
// object, and `argument "name" is not a string` for another JSON type.
Result<std::string> RequiredString(const nlohmann::json& args, std::string_view name);

// A number cut toward zero, or a string holding a base-10 integer; anything
// else, a value outside the 64-bit range included, gives `def`.
std::int64_t IntOr(const nlohmann::json& args, std::string_view name, std::int64_t def);

// A boolean; a number is true unless zero; the strings 1, t, T, TRUE, true,
// True and 0, f, F, FALSE, false, False; anything else gives `def`.
bool BoolOr(const nlohmann::json& args, std::string_view name, bool def);

// A string argument as sent, or `def` when it is absent or not a string.
std::string StringOr(const nlohmann::json& args, std::string_view name, std::string def);

}  // namespace quillix::mcp
