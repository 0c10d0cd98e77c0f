// One call's values by parameter name, as a front end read them with every
// default applied, and the run's defaults those come from.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ops/defaults.h"
#include "ops/operations.h"

namespace quillix::ops {

// What Run hands every front end: fixed when the command starts.
struct RunDefaults {
  std::string group;
  std::int64_t limit = kDefaultLimit;
  std::chrono::nanoseconds timeout = kDefaultTimeout;
  std::string source_prefix;    // trimmed; empty means no filter
  std::string output = "rich";  // the word of the global output mode
  std::string release_api;      // the release feed of download
};

// A text, an integer, a boolean or (for Type::kSeconds) a duration.
using Value = std::variant<std::string, std::int64_t, bool, std::chrono::nanoseconds>;

// The parameter's default in this run, of its type.
Value DefaultOf(const Param& p, const RunDefaults& d);

class Args {
 public:
  // A later value of the same name replaces the earlier one.
  void Set(std::string_view name, Value v);
  // The value of that name; empty, 0, false or no time when it is not set
  // or of another type.
  const std::string& Text(std::string_view name) const;
  std::int64_t Int(std::string_view name) const;
  bool Bool(std::string_view name) const;
  std::chrono::nanoseconds Duration(std::string_view name) const;
  bool Has(std::string_view name) const { return Get(name) != nullptr; }

 private:
  const Value* Get(std::string_view name) const;
  std::vector<std::pair<std::string_view, Value>> values_;  // names point into the table
};

}  // namespace quillix::ops
