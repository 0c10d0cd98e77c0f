/*
 * Reads single members of a JSON value into C++ types. The readers share one member lookup that
 * treats a non-object as having no members, so a missing argument and a missing object take the
 * same path. RequiredString reports a problem as an error; the others fall back to the caller's
 * default when the value cannot be converted.
 */
#include "mcp/arguments.h"

#include <charconv>
#include <cmath>

#include "base/strconv.h"

namespace quillix::mcp {

namespace {

// The named member of an object, or null.
const nlohmann::json* Lookup(const nlohmann::json& args, std::string_view name) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() ? nullptr : &*it;
}

// An optional sign, then decimal digits only.
std::optional<std::int64_t> ParseDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Turns away an empty rest and a second sign, as in "+-5".
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // The whole text must be used up, so "12x" and "1.5" give nothing instead of 12 and 1.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  // The negative side reaches one further: "-9223372036854775808" has magnitude 2^63 and passes.
  // The subtraction below is done unsigned, where it wraps to the right bits instead of
  // overflowing.
  if (magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> TruncateNumber(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {  // test first: is_number_integer() holds for it too
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  // Cutting comes before the range test, so -2.7 becomes -2. The test is written negated so that
  // NaN fails it too; converting a double outside the target range is undefined.
  const double d = std::trunc(v.get<double>());
  // -2^63 is representable; 2^63 is not.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::optional<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

}  // namespace

Result<std::string> RequiredString(const nlohmann::json& args, std::string_view name) {
  const nlohmann::json* v = Lookup(args, name);
  if (!v) return Fail("required argument " + Quote(name) + " not found");
  if (!v->is_string()) return Fail("argument " + Quote(name) + " is not a string");
  return v->get<std::string>();
}

std::int64_t IntOr(const nlohmann::json& args, std::string_view name, std::int64_t def) {
  const nlohmann::json* v = Lookup(args, name);
  std::optional<std::int64_t> n;
  if (v && v->is_number()) n = TruncateNumber(*v);
  if (v && v->is_string()) n = ParseDecimal(v->get_ref<const std::string&>());
  return n.value_or(def);
}

bool BoolOr(const nlohmann::json& args, std::string_view name, bool def) {
  const nlohmann::json* v = Lookup(args, name);
  if (!v) return def;
  if (v->is_boolean()) return v->get<bool>();
  // Compared without cutting: 0.5 is true here, while IntOr makes it 0.
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return ParseBool(v->get_ref<const std::string&>()).value_or(def);
  return def;
}

std::string StringOr(const nlohmann::json& args, std::string_view name, std::string def) {
  const nlohmann::json* v = Lookup(args, name);
  if (v && v->is_string()) return v->get<std::string>();
  return def;
}

}  // namespace quillix::mcp
