// The operations of the program, each once: its word (console command, REST
// path, MCP tool), the front ends that offer it, what it needs of the
// dictionaries, and its parameters with their types, defaults, bounds and
// help texts. Where one front end reads a parameter by a rule of its own
// (the console's --limit 0 finds nothing, REST's limit=0 is the default, MCP
// passes 0 on), the rule is written in the parameter's row. The console's
// option sets and listings, the REST query readers, the MCP tool listings
// and argument readers, and the checks of the completions, the man page and
// the usage text all read this table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillix::ops {

// The value type of a parameter. kSeconds is an integer on every front end
// and a duration to the operation; 0 or less is its default everywhere (a
// deadline is never passed on that has already gone).
enum class Type { kText, kInt, kBool, kSeconds };

// What a front end makes of a number that is 0 or negative.
enum class NonPositive {
  kPassOn,   // the operation gets it as it is
  kDefault,  // the default stands in for it
};

// Where a parameter's default comes from.
enum class From {
  kValue,         // the row's own text, number or flag
  kGroup,         // the run's group (global --group, else the configuration)
  kLimit,         // the run's limit (global --limit when positive, else the configuration)
  kTimeout,       // the run's timeout (global --timeout)
  kSourcePrefix,  // the run's source prefix (global --source-prefix, trimmed)
  kOutput,        // the word of the global output mode
  kReleaseApi,    // the release feed the program was built for
};

// The front ends, as bits of Operation::fronts.
enum Front : unsigned { kConsole = 1, kRest = 2, kMcp = 4 };

struct Param {
  // The REST query key and the MCP argument; for a console-only parameter,
  // the option's name.
  std::string_view name;
  Type type = Type::kText;
  std::string_view option;       // the console option of the command; "" for none
  std::string_view option_help;  // its help text in the option listing
  std::string_view help;         // the MCP argument's description; "" for no MCP argument
  bool rest = false;             // a REST query parameter
  bool required = false;         // the text the operation works on (term, query)
  // The console reads the text from standard input when the option is
  // empty or "-" (so it is not required there).
  bool console_stdin = false;
  From from = From::kValue;
  std::string_view text = {};  // the default of a text with From::kValue
  std::int64_t number = 0;     // ... of an integer
  bool flag = false;           // ... of a boolean
  // 0 and negative integers, front end by front end.
  NonPositive console_zero = NonPositive::kPassOn;
  NonPositive rest_zero = NonPositive::kDefault;
  NonPositive mcp_zero = NonPositive::kPassOn;
  // The console command refuses 0 and negative values with "<command>
  // requires a positive --<option>".
  bool positive = false;

  bool console() const { return !option.empty(); }
  bool mcp() const { return !help.empty(); }
};

enum class Id {
  kGroups,
  kExact,
  kPrefix,
  kMeaning,
  kSuggest,
  kGloss,
  kInteractive,
  kServe,
  kMcp,
  kDownload,
  kImport,
  kVersion,
  kHelp,
};

// What the command needs before it runs.
enum class Needs {
  kNothing,  // runs before the configuration is read (help, version, download, import)
  kOneShot,  // the dictionaries opened for one lookup, then the process ends
  kServing,  // the dictionaries opened for lookups until stopped (serve, mcp)
};

// The shape of a successful answer on REST and MCP.
enum class Answer { kNone, kGroups, kEntries, kSuggestions, kWords };

// How the MCP tool reads its arguments: the lenient readers of the first
// tools (a limit sent as the string "3" is 3, a group sent as a number is the
// default), or the declared schema enforced, a value of another type being
// refused with "Input validation error: ...".
enum class Reading { kLenient, kStrict };

struct Operation {
  Id id;
  std::string_view name;  // console word, REST path (/name), MCP tool name
  unsigned fronts = kConsole;
  Needs needs = Needs::kNothing;
  std::span<const Param> params;
  // The console's usage text: the argument shown beside the word ("" for
  // none) and the summary; an operation with no summary is left out of it.
  std::string_view usage_arg = {};
  std::string_view summary = {};
  // The MCP tool: its title and description, the shape of its answer and
  // how it reads its arguments.
  std::string_view title = {};
  std::string_view description = {};
  Answer answer = Answer::kNone;
  Reading reading = Reading::kLenient;
  // Further words of the console command (help: -h, --help).
  std::span<const std::string_view> aliases = {};

  bool on(Front f) const { return (fronts & f) != 0; }
  // The parameter of that name (REST and MCP name), or null.
  const Param* Find(std::string_view param) const;
  // The required text parameter (term, query), or null.
  const Param* Text() const;
};

// Every operation, in the order of the usage text and MCP registration.
std::span<const Operation> Operations();

// The operation of a console word (an alias included), or null.
const Operation* FindCommand(std::string_view word);
// The operation offered on `front` under that name, or null.
const Operation* Find(std::string_view name, Front front);
const Operation& Get(Id id);

// The global options of the console, read before the command word.
std::span<const Param> GlobalOptions();

}  // namespace quillix::ops
