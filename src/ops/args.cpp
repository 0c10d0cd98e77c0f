/*
 * Holds an operation's arguments by name and works out defaults for them. DefaultOf yields a Value
 * from the run's defaults or the parameter's own, Set stores values, and the typed getters read
 * them through Get, falling back to an empty or zero value.
 */
#include "ops/args.h"

#include "base/context.h"

namespace quillix::ops {

// The source decides before the type: type matters only for kValue, where a kSeconds number such
// as 30 becomes a duration through TimeoutOfSeconds.
Value DefaultOf(const Param& p, const RunDefaults& d) {
  switch (p.from) {
    case From::kGroup:
      return d.group;
    case From::kLimit:
      return d.limit;
    case From::kTimeout:
      return d.timeout;
    case From::kSourcePrefix:
      return d.source_prefix;
    case From::kOutput:
      return d.output;
    case From::kReleaseApi:
      return d.release_api;
    case From::kValue:
      break;
  }
  switch (p.type) {
    case Type::kText:
      return std::string(p.text);
    case Type::kInt:
      return p.number;
    case Type::kBool:
      return p.flag;
    case Type::kSeconds:
      break;
  }
  return TimeoutOfSeconds(p.number);
}

// Replaces in place, so a name occurs once and Get can stop at the first match.
void Args::Set(std::string_view name, Value v) {
  for (auto& [n, value] : values_) {
    if (n == name) {
      value = std::move(v);
      return;
    }
  }
  values_.emplace_back(name, std::move(v));
}

const Value* Args::Get(std::string_view name) const {
  for (const auto& [n, value] : values_)
    if (n == name) return &value;
  return nullptr;
}

const std::string& Args::Text(std::string_view name) const {
  // Static, so the returned reference stays valid when there is no text to refer to.
  static const std::string kNone;
  const Value* v = Get(name);
  const auto* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : kNone;
}

// Nothing is converted: a missing name and a value of another type, such as a duration, both read
// as 0. Use Get to tell a missing argument from a zero.
std::int64_t Args::Int(std::string_view name) const {
  const Value* v = Get(name);
  const auto* i = v ? std::get_if<std::int64_t>(v) : nullptr;
  return i ? *i : 0;
}

bool Args::Bool(std::string_view name) const {
  const Value* v = Get(name);
  const auto* b = v ? std::get_if<bool>(v) : nullptr;
  return b && *b;
}

std::chrono::nanoseconds Args::Duration(std::string_view name) const {
  const Value* v = Get(name);
  const auto* t = v ? std::get_if<std::chrono::nanoseconds>(v) : nullptr;
  return t ? *t : std::chrono::nanoseconds{};
}

}  // namespace quillix::ops
