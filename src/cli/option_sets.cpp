/*
 * Links the rows of the operations table to the console's option parser and brings the parsed
 * options back as typed values. ParseOptions runs the whole course: it declares the options
 * through OptionSet, parses, copies the values out, checks the output mode, reads a term given as
 * "-" from standard input and last applies the row's own refusals. An OptionSet holds pointers
 * into its FlagSet, so it is of use only while that FlagSet lives.
 */
#include "cli/option_sets.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/context.h"
#include "base/utf8.h"
#include "cli/output.h"
#include "render/output_mode.h"

namespace quillix::cli {

namespace {

// The table's --output help names the modes as render defines them.
static_assert(std::string_view("output mode: rich|plain|md|json|xml").ends_with(render::kOutputModeList));

OptionSet::Pointer Declare(FlagSet& fs, const ops::Param& p, const ops::RunDefaults& d) {
  const std::string name(p.option), help(p.option_help);
  const ops::Value def = ops::DefaultOf(p, d);
  switch (p.type) {
    case ops::Type::kText:
      return fs.String(name, std::get<std::string>(def), help);
    case ops::Type::kBool:
      return fs.Bool(name, std::get<bool>(def), help);
    case ops::Type::kInt:
      return fs.Int(name, std::get<std::int64_t>(def), help);
    case ops::Type::kSeconds:
      break;
  }
  // A duration is typed as whole seconds, so its option starts from the row's plain number; `def`
  // holds a duration here and would not fit an integer option.
  return fs.Int(name, p.number, help);
}

}  // namespace

OptionSet::OptionSet(FlagSet& fs, std::span<const ops::Param> params, const ops::RunDefaults& defaults)
    : params_(params), defaults_(defaults) {
  for (const ops::Param& p : params)
    if (p.console()) options_.push_back({&p, Declare(fs, p, defaults_)});
}

// The kind of pointer stored by Declare decides how an option is read back. For a duration, 30
// becomes a timeout of 30 seconds, while 0 or -1 gives the run's default; a plain number of 0 or
// less is replaced only where console_zero says so.
ops::Args OptionSet::Values() const {
  ops::Args args;
  for (const ops::Param& p : params_)
    if (!p.console()) args.Set(p.name, ops::DefaultOf(p, defaults_));
  for (const Option& o : options_) {
    const ops::Param& p = *o.param;
    if (const auto* s = std::get_if<std::string*>(&o.value)) {
      args.Set(p.name, **s);
    } else if (const auto* b = std::get_if<bool*>(&o.value)) {
      args.Set(p.name, **b);
    } else if (const std::int64_t n = *std::get<std::int64_t*>(o.value);
               n <= 0 && (p.type == ops::Type::kSeconds || p.console_zero == ops::NonPositive::kDefault)) {
      args.Set(p.name, ops::DefaultOf(p, defaults_));
    } else if (p.type == ops::Type::kSeconds) {
      args.Set(p.name, TimeoutOfSeconds(n));
    } else {
      args.Set(p.name, n);
    }
  }
  return args;
}

// Looks at the options as typed, not at the result of Values, so a 0 that Values would replace is
// still refused where the row wants a positive number. The rows must mark only texts as required
// and only numbers as positive, or std::get throws.
Status OptionSet::Check(std::string_view command) const {
  for (const Option& o : options_) {
    const ops::Param& p = *o.param;
    if (p.required && !p.console_stdin && utf8::TrimSpace(*std::get<std::string*>(o.value)).empty())
      return Fail(std::string(command) + " requires --" + std::string(p.option));
    if (p.positive && *std::get<std::int64_t*>(o.value) <= 0)
      return Fail(std::string(command) + " requires a positive --" + std::string(p.option));
  }
  return {};
}

namespace {

// The most a term given as "-" may read of standard input.
constexpr std::size_t kStdinTermLimit = 64 * 1024;

// The first line of standard input: the term of `--term -`.
Result<std::string> TermFromStdin(std::string_view command, std::string_view option) {
  std::string in;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("read /dev/stdin: ") + std::strerror(errno));
    if (n == 0) break;
    in.append(buf, static_cast<std::size_t>(n));
    if (in.find('\n') != std::string::npos) break;
    // Tested once per block and after the search for a line end, so the buffer never holds more
    // than 65536 + 4096 = 69632 bytes.
    if (in.size() > kStdinTermLimit)
      return Fail(std::string(command) + ": the --" + std::string(option) +
                  " on standard input is longer than 65536 bytes");
  }
  // When the input ends without a line end, find gives npos and substr takes the whole text.
  return std::string(utf8::TrimSpace(std::string_view(in).substr(0, in.find('\n'))));
}

}  // namespace

Result<ParsedOptions> ParseOptions(const ops::Operation& op, const std::vector<std::string>& args,
                                   const ops::RunDefaults& defaults, std::FILE* output) {
  FlagSet fs(std::string(op.name), output);
  const OptionSet set(fs, op.params, defaults);
  if (auto st = fs.Parse(args); !st) return Fail(std::move(st.error()));
  // The values are copied out here because the option pointers end with `fs` when the function
  // returns.
  ParsedOptions out{.values = set.Values(), .rest = fs.Args()};
  // The output mode is checked before anything the command works on.
  if (op.Find("output") && op.Find("output")->console()) {
    if (auto mode = ParseOutputMode(out.values.Text("output")); !mode) return Fail(std::move(mode.error()));
  }
  // "-" for the text a lookup works on reads it from standard input
  // (echo word | quillix exact --term -).
  for (const ops::Param& p : op.params) {
    if (!p.required || p.console_stdin || !p.console() || out.values.Text(p.name) != "-") continue;
    auto term = TermFromStdin(op.name, p.option);
    if (!term) return Fail(std::move(term.error()));
    // Needed besides Check, which sees the option's own text "-" and so would not notice that
    // standard input held a blank line.
    if (term->empty()) return Fail(std::string(op.name) + " requires --" + std::string(p.option));
    out.values.Set(p.name, std::move(*term));
  }
  if (auto st = set.Check(op.name); !st) return Fail(std::move(st.error()));
  return out;
}

}  // namespace quillix::cli
