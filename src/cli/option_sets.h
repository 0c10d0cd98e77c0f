// The console's option sets, declared from the table of operations
// (ops/operations.h): each parameter with a console option becomes an option
// of the command's set, its default the run's (the resolved limit, the
// global output mode), so that the commands, their listings and the
// option-parser fuzz target use the very same sets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "cli/flags.h"
#include "ops/args.h"
#include "ops/operations.h"

namespace quillix::cli {

class OptionSet {
 public:
  using Pointer = std::variant<std::string*, std::int64_t*, bool*>;
  struct Option {
    const ops::Param* param;
    Pointer value;  // valid for the life of the FlagSet
  };

  // Declares the options of `params` on `fs`.
  OptionSet(FlagSet& fs, std::span<const ops::Param> params, const ops::RunDefaults& defaults);

  // Every parameter's value once parsed: an option's as given (0 or less
  // the default where the row says so, and for a duration), any other at
  // its default.
  ops::Args Values() const;

  // The command's refusals of what the options allow: a blank text it works
  // on ("exact requires --term") and a number the row wants positive ("serve
  // requires a positive --port").
  Status Check(std::string_view command) const;

  const std::vector<Option>& options() const { return options_; }

 private:
  std::span<const ops::Param> params_;
  ops::RunDefaults defaults_;
  std::vector<Option> options_;
};

// The option set of a command, named after it, parsed from `args`.
struct ParsedOptions {
  ops::Args values;
  std::vector<std::string> rest;  // the arguments after the options
};
Result<ParsedOptions> ParseOptions(const ops::Operation& op, const std::vector<std::string>& args,
                                   const ops::RunDefaults& defaults, std::FILE* output = stdout);

}  // namespace quillix::cli
