/*
 * Reads named values out of a JSON arguments object. The getters with a default are lenient: a
 * missing or unusable member yields that default, and only RequiredString reports an error.
 * TypeMismatch and OutOfRange are the strict counterpart: they return a message, or nothing when
 * the member is absent or passes, so a caller that wants bad input rejected has to ask them, as a
 * getter would hide it behind the default. OutOfRange and IntOr share TruncateNumber, so they
 * agree on which numbers fit.
 */
#include "mcp/arguments.h"

#include <cmath>

#include "base/strconv.h"

namespace quillix::mcp {

namespace {

// The named member of an object, or null.
const nlohmann::json* Lookup(const nlohmann::json& args, std::string_view name) {
  // Null or array arguments count as having no members. The pointer returned below points into
  // `args` and is valid only while that lives.
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() ? nullptr : &*it;
}

// `v` must be a number. Fractions are cut toward zero (2.9 gives 2, -2.9 gives -2); a value
// outside the signed 64-bit range gives nullopt.
std::optional<std::int64_t> TruncateNumber(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {  // test first: is_number_integer() holds for it too
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  // The test below is negated so that NaN, which fails both comparisons, is refused as well;
  // casting it or an out-of-range double would be undefined.
  const double d = std::trunc(v.get<double>());
  // -2^63 is representable; 2^63 is not.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(d);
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
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return ParseBool(v->get_ref<const std::string&>()).value_or(def);
  return def;
}

std::string StringOr(const nlohmann::json& args, std::string_view name, std::string def) {
  const nlohmann::json* v = Lookup(args, name);
  if (v && v->is_string()) return v->get<std::string>();
  return def;
}

namespace {

constexpr std::string_view kInvalid = "Input validation error: ";

std::string_view JsonTypeName(const nlohmann::json& v) {
  if (v.is_string()) return "a string";
  if (v.is_number()) return "a number";
  if (v.is_boolean()) return "a boolean";
  if (v.is_null()) return "null";
  if (v.is_array()) return "an array";
  return "an object";
}

bool Holds(const nlohmann::json& v, ParamType type) {
  switch (type) {
    case ParamType::kNumber:
      return v.is_number();
    case ParamType::kBoolean:
      return v.is_boolean();
    case ParamType::kString:
      break;
  }
  return v.is_string();
}

}  // namespace

std::optional<std::string> TypeMismatch(const nlohmann::json& args, std::string_view name, ParamType type) {
  if (!args.is_null() && !args.is_object())
    return std::string(kInvalid) + "arguments must be an object, not " + std::string(JsonTypeName(args));
  const nlohmann::json* v = Lookup(args, name);
  // A member that is present but null is a mismatch, unlike an absent one.
  if (!v || Holds(*v, type)) return std::nullopt;
  return std::string(kInvalid) + "argument " + Quote(name) + " must be a " + std::string(TypeName(type)) +
         ", not " + std::string(JsonTypeName(*v));
}

std::optional<std::string> OutOfRange(const nlohmann::json& args, std::string_view name) {
  const nlohmann::json* v = Lookup(args, name);
  if (!v || !v->is_number() || TruncateNumber(*v)) return std::nullopt;
  return std::string(kInvalid) + "argument " + Quote(name) + " is out of range";
}

}  // namespace quillix::mcp
