// The pieces of a request URL that the API reads: the path in clean form and
// the query string as key/value pairs, by the usual URL escaping rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillix::rest {

// Decodes %XX escapes, and '+' as a blank when `plus_is_space`. Null when an
// escape is cut off or not hexadecimal.
std::optional<std::string> Unescape(std::string_view s, bool plus_is_space);

// Escapes every byte that may not stand as it is in a URL path.
std::string EscapePath(std::string_view path);

// A rooted path without empty, "." or ".." segments; a trailing slash of the
// input is kept. "" becomes "/".
std::string CleanPath(std::string_view path);

// The pairs of a query string, in order. A pair that holds a ';' or whose
// escapes do not decode is dropped.
class QueryValues {
 public:
  QueryValues() = default;
  static QueryValues Parse(std::string_view raw);

  // The first value of `key`; empty text when the key is absent.
  std::string_view First(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace quillix::rest
