/*
 * Holds the table of the program's commands and the searches over it. Small constexpr builders
 * make the parameter rows that several commands share; each command's rows form an array, which
 * its entry in kOperations refers to by span. A row's fields decide who offers it: an option puts
 * it on the console, a help text makes it an MCP argument, and rest a REST query parameter.
 * Nothing changes at run time, so the pointers and spans handed out stay valid for the whole run.
 */
#include "ops/operations.h"

#include <iterator>

#include "ops/defaults.h"
#include "version.h"

namespace quillix::ops {

namespace {

// The help text of every --output: "output mode: " and the modes (render's
// kOutputModeList, checked where the console declares the option).
constexpr std::string_view kOutputHelp = "output mode: rich|plain|md|json|xml";

// With no help and no rest, this is a console option alone. It names no default word of its own,
// since From::kOutput takes the global mode when the command leaves --output out.
constexpr Param Output() {
  return {.name = "output", .option = "output", .option_help = kOutputHelp, .from = From::kOutput};
}

// A lookup's group, source prefix and timeout are global options on the
// console and parameters of their own on REST and MCP.
constexpr Param Group(std::string_view help) {
  // No option is set, so console() is false and the command itself takes no --group; From::kGroup
  // still brings the global one in as the default.
  return {.name = "group", .help = help, .rest = true, .from = From::kGroup};
}
// Built like Group: missing from the command's own options, yet filled from the run's prefix,
// where empty means no filter.
constexpr Param SourcePrefix(std::string_view help) {
  return {.name = "source_prefix", .help = help, .rest = true, .from = From::kSourcePrefix};
}
constexpr Param Timeout() {
  // Type::kSeconds has its own rule for 0 and negative values on every front end, so the row sets
  // none of the NonPositive fields.
  return {.name = "timeout",
          .type = Type::kSeconds,
          .help = "Optional timeout in seconds.",
          .rest = true,
          .from = From::kTimeout};
}
// The console and MCP pass 0 and negative limits on (exact and prefix then
// find nothing, meaning gives every candidate); REST takes the default.
constexpr Param Limit(std::string_view option_help, std::string_view help) {
  // The three rules equal Param's defaults; written out, they hold for limit even if those
  // defaults change. With limit 0, REST takes the run's limit (20 when nothing else sets one),
  // while the console and MCP hand 0 to the lookup.
  return {.name = "limit",
          .type = Type::kInt,
          .option = "limit",
          .option_help = option_help,
          .help = help,
          .rest = true,
          .from = From::kLimit,
          .console_zero = NonPositive::kPassOn,
          .rest_zero = NonPositive::kDefault,
          .mcp_zero = NonPositive::kPassOn};
}
// One name serves as option, REST key and MCP argument. Operation::Text returns the first row
// marked required, so a list should hold no second one.
constexpr Param Term(std::string_view name, std::string_view option_help, std::string_view help) {
  return {
      .name = name, .option = name, .option_help = option_help, .help = help, .rest = true, .required = true};
}
// A console-only text: help stays empty and rest false. Since from stays From::kValue, def is the
// default that counts.
constexpr Param Text(std::string_view name, std::string_view def, std::string_view help) {
  return {.name = name, .option = name, .option_help = help, .text = def};
}
// The boolean counterpart of Text; def goes into flag, the field read for a Type::kBool default.
constexpr Param Flag(std::string_view name, bool def, std::string_view help) {
  return {.name = name, .type = Type::kBool, .option = name, .option_help = help, .flag = def};
}

// Shared by exact, prefix and meaning so that their MCP descriptions stay alike.
constexpr std::string_view kResultLimit = "Maximum result count. Defaults to configured limit.";

// These rows supply the run-wide values that other rows refer to through From, so they keep
// From::kValue themselves: an output row made with Output() would look for its default in the very
// mode it is meant to set. An empty group and a limit of 0 leave the choice to the configuration,
// while timeout starts at the built-in 60.
constexpr Param kGlobal[] = {
    Text("config", "", "INI config path"),
    Text("db", "", "SQLite DB path"),
    Text("group", "", "dictionary group"),
    // 0 and negative: the configured limit (Run reads the configuration).
    {.name = "limit",
     .type = Type::kInt,
     .option = "limit",
     .option_help = "result limit",
     .number = 0,
     .console_zero = NonPositive::kDefault},
    // 0 and negative: the built-in timeout.
    {.name = "timeout",
     .type = Type::kSeconds,
     .option = "timeout",
     .option_help = "query timeout in seconds",
     .number = kDefaultTimeout.count()},
    {.name = "output", .option = "output", .option_help = kOutputHelp, .text = "rich"},
    Text("source-prefix", "", "filter by source_dict prefix"),
};

// The timeout is written out instead of made with Timeout(): without a help text it is no MCP
// argument, so REST takes a timeout here and the MCP tool has no arguments.
constexpr Param kGroups[] = {
    Output(),
    {.name = "timeout", .type = Type::kSeconds, .rest = true, .from = From::kTimeout},
};

// From the fields of these six rows, the console command gets --term, --limit and --output, while
// REST and MCP get term, group, limit, source_prefix and timeout.
constexpr Param kExact[] = {
    Term("term", "headword", "Exact lookup term."),
    Group("Dictionary group id, e.g. ko-en. Defaults to configured group."),
    Limit("max results", kResultLimit),
    SourcePrefix("Optional source_dict prefix filter, e.g. lingoes."),
    Timeout(),
    Output(),
};

constexpr Param kPrefix[] = {
    Term("term", "prefix term", "Prefix term."),
    Group("Dictionary group id, e.g. en-ko. Defaults to configured group."),
    Limit("max results", kResultLimit),
    SourcePrefix("Optional source_dict prefix filter."),
    Timeout(),
    Output(),
};

// The required text is named query here, so code that wants the text of any lookup must ask
// Operation::Text and not search for term. fast is a console option only, while ranking has
// option, help and rest set and reaches all three front ends.
constexpr Param kMeaning[] = {
    Term("query", "FTS query", "FTS query string."),
    Group("Dictionary group id. Defaults to configured group."),
    Limit("max results", kResultLimit),
    // Ranked unless --fast stays true and --ranking false.
    Flag("fast", true, "fast FTS mode (default)"),
    {.name = "ranking",
     .type = Type::kBool,
     .option = "ranking",
     .option_help = "ranked FTS mode (slower, more precise)",
     .help = "If true, use ranked mode (slower). Default false (fast mode).",
     .rest = true},
    SourcePrefix("Optional source_dict prefix filter."),
    Timeout(),
    Output(),
};

// limit counts suggestions here, hence a description of its own in place of kResultLimit.
constexpr Param kSuggest[] = {
    Term("term", "word to find near headwords of", "The word as it was read or typed."),
    Group("Dictionary group id, e.g. ko-en. Defaults to configured group."),
    Limit("max suggestions", "Maximum suggestion count. Defaults to configured limit."),
    SourcePrefix("Optional source_dict prefix filter."),
    Timeout(),
    Output(),
};

// The text: on the console, empty or "-" reads standard input; on REST it
// may come as the request body instead.
constexpr Param kGloss[] = {
    {.name = "text",
     .option = "text",
     .option_help = "text to gloss (default: standard input)",
     .help = "The text as written (a sentence, a passage), at most 64 KiB.",
     .rest = true,
     .required = true,
     .console_stdin = true},
    Group("Dictionary group id: ko-en for a Korean text, en-ko for an English one. Defaults to configured "
          "group."),
    SourcePrefix("Optional source_dict prefix filter."),
    Timeout(),
    Output(),
};

// A prompt (a terminal) or one answer per line of standard input.
constexpr Param kInteractive[] = {
    Output(),
};

constexpr Param kServe[] = {
    Text("host", "127.0.0.1", "bind host"),
    {.name = "port",
     .type = Type::kInt,
     .option = "port",
     .option_help = "bind port",
     .number = 8080,
     .positive = true},
};

constexpr Param kMcpServer[] = {
    Text("name", "quillix", "MCP server name"),
    Text("version", kVersion, "MCP server version"),
};

// release-api has no default text in its row; From::kReleaseApi takes it from
// RunDefaults::release_api.
constexpr Param kDownload[] = {
    Flag("list", false, "list downloadable dictionaries from latest release"),
    Text("name", "",
         "dictionary asset name or source_dict to download (for example, lingoes-naver-english-korean)"),
    Text("out", ".", "output directory for downloaded files"),
    Flag("extract", true, "extract .db files from the downloaded zip"),
    {.name = "release-api",
     .option = "release-api",
     .option_help = "latest release API endpoint",
     .from = From::kReleaseApi},
};

// group is a plain text with an empty default, not the Group() row, so the run's group does not
// become the default of an import.
constexpr Param kImport[] = {
    Text("out", "", "dictionary file to write (.db)"),
    Text("group", "", "dictionary group of the entries: SOURCE-TARGET languages (default ko-en)"),
    Text("source", "", "source_dict of every input (default: the name each input gives itself)"),
    Text("license", "unknown", "license_tag of every entry"),
    Flag("force", false, "replace an existing --out file"),
};

// A span does not own its elements, so the aliases need a named array with static storage, as the
// parameter lists do.
constexpr std::string_view kHelpAliases[] = {"-h", "--help"};

// 1 | 2 | 4 is 7, so on() holds for each front end. A row that leaves fronts out is offered on the
// console alone.
constexpr unsigned kEveryFront = kConsole | kRest | kMcp;

// Help, version, download and import need no dictionary: a user without one
// must be able to read the usage, tell the version and fetch or make a
// dictionary. Lookups run once on the console and until stopped in a server.
constexpr Operation kOperations[] = {
    {.id = Id::kGroups,
     .name = "groups",
     .fronts = kEveryFront,
     .needs = Needs::kOneShot,
     .params = kGroups,
     .summary = "List available dictionary groups",
     .title = "Dictionary groups",
     .description = "List available dictionary groups.",
     .answer = Answer::kGroups},
    {.id = Id::kDownload,
     .name = "download",
     .params = kDownload,
     .summary = "Download dictionary ZIP from latest release"},
    {.id = Id::kExact,
     .name = "exact",
     .fronts = kEveryFront,
     .needs = Needs::kOneShot,
     .params = kExact,
     .usage_arg = "--term <text>",
     .summary = "Exact headword lookup",
     .title = "Exact headword lookup",
     .description = "Exact headword lookup.",
     .answer = Answer::kEntries},
    {.id = Id::kPrefix,
     .name = "prefix",
     .fronts = kEveryFront,
     .needs = Needs::kOneShot,
     .params = kPrefix,
     .usage_arg = "--term <text>",
     .summary = "Prefix lookup",
     .title = "Prefix headword lookup",
     .description = "Prefix headword lookup.",
     .answer = Answer::kEntries},
    {.id = Id::kMeaning,
     .name = "meaning",
     .fronts = kEveryFront,
     .needs = Needs::kOneShot,
     .params = kMeaning,
     .usage_arg = "--query <text>",
     .summary = "Meaning/full-text lookup (FTS5)",
     .title = "Full-text meaning search",
     .description = "Meaning/full-text lookup using SQLite FTS5.",
     .answer = Answer::kEntries},
    {.id = Id::kServe,
     .name = "serve",
     .needs = Needs::kServing,
     .params = kServe,
     .summary = "Run REST API server"},
    {.id = Id::kMcp,
     .name = "mcp",
     .needs = Needs::kServing,
     .params = kMcpServer,
     .summary = "Run MCP server over stdio"},
    {.id = Id::kVersion, .name = "version"},
    {.id = Id::kHelp, .name = "help", .aliases = kHelpAliases},
    {.id = Id::kImport, .name = "import", .params = kImport},
    {.id = Id::kSuggest,
     .name = "suggest",
     .fronts = kEveryFront,
     .needs = Needs::kOneShot,
     .params = kSuggest,
     .title = "Suggest headwords",
     .description = "Headwords the term may have meant: its dictionary forms (ran -> run, 먹었다 -> 먹다) "
                    "that have entries, then near misses in spelling, closest first.",
     .answer = Answer::kSuggestions,
     .reading = Reading::kStrict},
    {.id = Id::kInteractive, .name = "interactive", .needs = Needs::kOneShot, .params = kInteractive},
    {.id = Id::kGloss,
     .name = "gloss",
     .fronts = kEveryFront,
     .needs = Needs::kOneShot,
     .params = kGloss,
     .title = "Gloss a text word by word",
     .description =
         "Explain a whole sentence or passage word by word in one call: use this instead of one exact call "
         "per word. Splits the text into words (Korean eojeol such as 사전을, English words), finds each "
         "word's dictionary form (사전을 -> 사전, 봤어요 -> 보다, ran -> run) and its best dictionary entry. "
         "Returns {\"words\": [{\"surface\", \"forms\", \"entries\"}]} in text order; a word without "
         "entries has an empty list.",
     .answer = Answer::kWords,
     .reading = Reading::kStrict},
};

}  // namespace

// Compares the exact name, not the option. A null result means the operation has no such parameter
// on any front end; a found one may still be closed to the caller's front end, which console(),
// rest and mcp() tell.
const Param* Operation::Find(std::string_view param) const {
  for (const Param& p : params)
    if (p.name == param) return &p;
  return nullptr;
}

// Gives term for exact, prefix and suggest, query for meaning and text for gloss. The other
// operations have no required row and give null.
const Param* Operation::Text() const {
  for (const Param& p : params)
    if (p.required) return &p;
  return nullptr;
}

std::span<const Operation> Operations() { return kOperations; }

std::span<const Param> GlobalOptions() { return kGlobal; }

// fronts is not tested because each row includes kConsole. The word -h matches no name and is
// found among the aliases of help.
const Operation* FindCommand(std::string_view word) {
  for (const Operation& op : kOperations) {
    if (op.name == word) return &op;
    for (std::string_view alias : op.aliases)
      if (alias == word) return &op;
  }
  return nullptr;
}

// Aliases are not tried, being console words. Asking for serve on kRest gives 1 & 2 = 0 and so
// null, the same as an unknown name.
const Operation* Find(std::string_view name, Front front) {
  for (const Operation& op : kOperations)
    if (op.name == name && op.on(front)) return &op;
  return nullptr;
}

// The id is searched for, not used as an index, because the rows follow the usage text and not the
// enum: kDownload has the value 9 but stands at index 1.
const Operation& Get(Id id) {
  for (const Operation& op : kOperations)
    if (op.id == id) return op;
  return kOperations[0];  // not reached: every id has its row
}

}  // namespace quillix::ops
