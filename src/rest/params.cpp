/*
 * Turns the values of a query string into the arguments of an operation. ReadQuery takes the
 * operation's parameters in turn, picks a reader by type and hands it the server's default; the
 * reader falls back to that default when the value is absent or unusable. No reader reports an
 * error, so a mistyped number acts like a missing one.
 */
#include "rest/params.h"

#include <optional>

#include "base/context.h"
#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::rest {

namespace {

std::optional<std::int64_t> Positive(const QueryValues& q, std::string_view key) {
  auto v = ParseDecimal(Trimmed(q, key));
  // limit=0 and limit=-5 count as no value, just like text that is not a number.
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

}  // namespace

std::string Trimmed(const QueryValues& q, std::string_view key) {
  return std::string(utf8::TrimSpace(q.First(key)));
}

std::string ResolveText(const QueryValues& q, std::string_view key, const std::string& def) {
  std::string value = Trimmed(q, key);
  return value.empty() ? def : value;
}

std::int64_t ResolvePositive(const QueryValues& q, std::string_view key, std::int64_t def) {
  return Positive(q, key).value_or(def);
}

std::chrono::nanoseconds ResolveSeconds(const QueryValues& q, std::string_view key,
                                        std::chrono::nanoseconds def) {
  const auto seconds = Positive(q, key);
  return seconds ? TimeoutOfSeconds(*seconds) : def;
}

std::chrono::nanoseconds ResolveTimeout(const QueryValues& q, std::chrono::nanoseconds def) {
  return ResolveSeconds(q, "timeout", def);
}

bool ResolveBool(std::string_view text, bool fallback) {
  // The lower-case copy needs a name of its own: v is a view into it.
  const std::string lower = utf8::ToLower(text);
  const std::string_view v = utf8::TrimSpace(lower);
  if (v == "1" || v == "y" || v == "on" || v == "yes" || v == "true") return true;
  if (v == "0" || v == "n" || v == "no" || v == "off" || v == "false") return false;
  return fallback;
}

ops::Args ReadQuery(const ops::Operation& op, const QueryValues& q, const Defaults& defaults) {
  ops::Args args;
  for (const ops::Param& p : op.params) {
    ops::Value def = ops::DefaultOf(p, defaults);
    // A query that names such a parameter has no effect, yet the operation still finds a value for
    // it.
    if (!p.rest) {
      args.Set(p.name, std::move(def));
      continue;
    }
    switch (p.type) {
      case ops::Type::kText:
        args.Set(p.name, ResolveText(q, p.name, std::get<std::string>(def)));
        break;
      case ops::Type::kBool:
        args.Set(p.name, ResolveBool(q.First(p.name), std::get<bool>(def)));
        break;
      case ops::Type::kInt: {
        const std::int64_t d = std::get<std::int64_t>(def);
        if (p.rest_zero == ops::NonPositive::kDefault) {
          args.Set(p.name, ResolvePositive(q, p.name, d));
        } else {
          // Zero and negative numbers pass through here as given; only text that does not parse
          // gives the default.
          args.Set(p.name, ParseDecimal(Trimmed(q, p.name)).value_or(d));
        }
        break;
      }
      case ops::Type::kSeconds:
        args.Set(p.name, ResolveSeconds(q, p.name, std::get<std::chrono::nanoseconds>(def)));
        break;
    }
  }
  return args;
}

}  // namespace quillix::rest
