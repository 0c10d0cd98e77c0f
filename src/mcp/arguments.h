// Readers for the arguments of a tool call. `args` is the call's
// "arguments" value: normally an object, possibly null or anything else.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "mcp/tool.h"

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

// Why an argument does not hold what its declared type says, as the MCP
// SDKs refuse it: "Input validation error: argument "limit" must be a
// number, not a string"; none when it does or is absent. `args` that are
// present and not an object are refused too.
std::optional<std::string> TypeMismatch(const nlohmann::json& args, std::string_view name, ParamType type);

// "Input validation error: argument "limit" is out of range" for a JSON
// number that no 64-bit integer holds; none otherwise.
std::optional<std::string> OutOfRange(const nlohmann::json& args, std::string_view name);

}  // namespace quillix::mcp
