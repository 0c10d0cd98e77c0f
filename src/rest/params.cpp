#include "rest/params.h"

#include <charconv>
#include <limits>
#include <optional>

#include "base/context.h"
#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::rest {

namespace {

std::optional<std::int64_t> Positive(const QueryValues& q, std::string_view key) {
  auto v = ParseDecimal(Trimmed(q, key));
  if (!v || *v <= 0) return std::nullopt;
  return v;
}

std::string OrDefault(std::string value, const std::string& def) { return value.empty() ? def : value; }

}  // namespace

std::string Trimmed(const QueryValues& q, std::string_view key) {
  return std::string(utf8::TrimSpace(q.First(key)));
}

std::string ResolveGroup(const QueryValues& q, const std::string& def) {
  return OrDefault(Trimmed(q, "group"), def);
}

std::string ResolveSourcePrefix(const QueryValues& q, const std::string& def) {
  return OrDefault(Trimmed(q, "source_prefix"), def);
}

std::int64_t ResolveLimit(const QueryValues& q, std::int64_t def) {
  return Positive(q, "limit").value_or(def);
}

std::chrono::nanoseconds ResolveTimeout(const QueryValues& q, std::chrono::nanoseconds def) {
  const auto seconds = Positive(q, "timeout");
  return seconds ? TimeoutOfSeconds(*seconds) : def;
}

bool ResolveBool(std::string_view text, bool fallback) {
  const std::string lower = utf8::ToLower(text);
  const std::string_view v = utf8::TrimSpace(lower);
  if (v == "1" || v == "y" || v == "on" || v == "yes" || v == "true") return true;
  if (v == "0" || v == "n" || v == "no" || v == "off" || v == "false") return false;
  return fallback;
}

}  // namespace quillix::rest
