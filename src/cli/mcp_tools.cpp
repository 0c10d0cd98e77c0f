/*
 * Turns the rows of the operations table that are offered on MCP into tools of a server and
 * answers their calls with JSON. ToolServer sets the service serving, makes the server and has
 * RegisterMcpTools add the tools and the instructions. A call then enters RunTool, which lets
 * ReadArguments check and convert the JSON by the row's parameters, starts a deadline, asks the
 * service for the kind of answer the row names and renders it. Failures on that path come back as
 * error results of the call. The handlers hold the service by reference, so it must outlive the
 * server.
 */
#include "cli/mcp_tools.h"

#include <string>
#include <vector>

#include "lookup/gloss.h"
#include "mcp/arguments.h"
#include "render/gloss.h"
#include "render/json.h"

namespace quillix::cli {

namespace {

using nlohmann::json;

// The tools only read local files.
constexpr mcp::Annotations kLookupHints{
    .read_only = true, .destructive = false, .idempotent = true, .open_world = false};

// The deadline of one call, released on every way out of the handler.
class CallDeadline {
 public:
  CallDeadline(const Context& parent, std::chrono::nanoseconds timeout)
      : ctx_(Context::WithTimeout(parent, timeout)) {}
  ~CallDeadline() { ctx_.Cancel(); }
  const Context& ctx() const { return ctx_; }

 private:
  Context ctx_;
};

// Whole numbers and durations both become kNumber, so the declared type alone does not bound them;
// Invalid adds a range check for these two.
mcp::ParamType McpType(ops::Type t) {
  switch (t) {
    case ops::Type::kText:
      return mcp::ParamType::kString;
    case ops::Type::kBool:
      return mcp::ParamType::kBoolean;
    case ops::Type::kInt:
    case ops::Type::kSeconds:
      break;
  }
  return mcp::ParamType::kNumber;
}

// Whether the arguments hold what the tool's schema declares: every type
// for a tool that enforces it, and for every tool a number within the range
// of the integers it is read into.
std::optional<std::string> Invalid(const ops::Operation& op, const json& args) {
  // Stops at the first parameter that fails, in the order of the rows, so a call with several
  // wrong arguments is told of one at a time.
  for (const ops::Param& p : op.params) {
    if (!p.mcp()) continue;
    if (op.reading == ops::Reading::kStrict) {
      if (auto why = mcp::TypeMismatch(args, p.name, McpType(p.type))) return why;
    }
    // Applies whatever the row's reading is: the later conversion to a 64-bit integer needs a
    // number that fits, so one like 1e300 has to be refused here.
    if (p.type == ops::Type::kInt || p.type == ops::Type::kSeconds) {
      if (auto why = mcp::OutOfRange(args, p.name)) return why;
    }
  }
  return std::nullopt;
}

// The values of the call's arguments by the rows of the tool's parameters;
// those that MCP does not offer are at their defaults. Fails with "<tool>
// requires <text>: <why>" when the text the tool works on is missing, and
// with "Input validation error: ..." for what the schema does not allow.
Result<ops::Args> ReadArguments(const ops::Operation& op, const json& args, const ops::RunDefaults& d) {
  // Comes before any conversion, since the readers below have no way to report a wrong type or
  // range except for a required text.
  if (auto why = Invalid(op, args)) return Fail(std::move(*why), ErrorKind::kInvalidArgument);
  ops::Args out;
  for (const ops::Param& p : op.params) {
    ops::Value def = ops::DefaultOf(p, d);
    // An argument sent under the name of a parameter that MCP does not offer is ignored: neither
    // Invalid nor this loop looks at it.
    if (!p.mcp()) {
      out.Set(p.name, std::move(def));
      continue;
    }
    switch (p.type) {
      case ops::Type::kText:
        if (p.required) {
          auto text = mcp::RequiredString(args, p.name);
          if (!text) {
            return Fail(std::string(op.name) + " requires " + std::string(p.name) + ": " +
                        text.error().message());
          }
          out.Set(p.name, std::move(*text));
        } else {
          out.Set(p.name, mcp::StringOr(args, p.name, std::get<std::string>(def)));
        }
        break;
      case ops::Type::kBool:
        out.Set(p.name, mcp::BoolOr(args, p.name, std::get<bool>(def)));
        break;
      case ops::Type::kInt: {
        // This `d` is the row's own default and hides the RunDefaults of the same name until the
        // end of the case.
        const std::int64_t d = std::get<std::int64_t>(def);
        const std::int64_t n = mcp::IntOr(args, p.name, d);
        // With a default of 20, a call's 0 or -3 becomes 20 where the row's mcp_zero is kDefault;
        // for other rows it goes on to the service unchanged.
        out.Set(p.name, n <= 0 && p.mcp_zero == ops::NonPositive::kDefault ? d : n);
        break;
      }
      case ops::Type::kSeconds: {
        // The fallback is 0 and not the default, because `def` holds a duration and not a count of
        // seconds. A missing argument thus takes the same branch as 0 or a negative one, while 30
        // becomes a timeout of 30 seconds.
        const std::int64_t n = mcp::IntOr(args, p.name, 0);
        if (n <= 0) {
          out.Set(p.name, std::move(def));
        } else {
          out.Set(p.name, TimeoutOfSeconds(n));
        }
        break;
      }
    }
  }
  return out;
}

// Carries out one call from raw arguments to result. The row's `answer` picks both the service
// query and the renderer, and OutputSchema switches on the same value, so a new kind of answer
// needs a case in both places.
mcp::ToolResult RunTool(const ops::Operation& op, const service::Service& service, const Context& ctx,
                        const json& arguments, const ops::RunDefaults& d) {
  auto args = ReadArguments(op, arguments, d);
  if (!args) return mcp::ErrorText(args.error().message());
  // Read for every tool, so each row offered on MCP needs a parameter named timeout. One that is
  // not offered still has a value here, as ReadArguments fills in its default. The deadline covers
  // the query below and is cancelled on each return.
  CallDeadline deadline(ctx, args->Duration("timeout"));
  std::string payload;
  switch (op.answer) {
    case ops::Answer::kGroups: {
      auto groups = service.Groups(deadline.ctx());
      if (!groups) return mcp::ErrorResult("failed to list groups", groups.error());
      render::AppendGroupsPayloadJson(payload, *groups, mcp::kWireJson);
      break;
    }
    case ops::Answer::kSuggestions: {
      auto suggestions = service.Suggest(deadline.ctx(), service::SuggestRequest(*args));
      if (!suggestions) return mcp::ErrorResult(std::string(op.name) + " query failed", suggestions.error());
      render::AppendSuggestionsJson(payload, *suggestions, mcp::kWireJson);
      break;
    }
    case ops::Answer::kWords: {
      const std::string& text = args->Text("text");
      if (text.empty()) return mcp::ErrorResult("gloss requires text", Error("missing text"));
      // Counts bytes, not characters: a Hangul syllable takes three in UTF-8, so 65536 bytes hold
      // at most 21845 of them. A text of exactly the limit passes. The message spells the number
      // out and has to change together with kGlossTextLimit.
      if (text.size() > lookup::kGlossTextLimit)
        return mcp::ErrorResult("gloss takes a text of at most 65536 bytes", Error("text too long"));
      auto words = service.Gloss(deadline.ctx(), service::GlossRequest(*args), text);
      if (!words) return mcp::ErrorResult(std::string(op.name) + " query failed", words.error());
      render::AppendGlossPayloadJson(payload, *words, mcp::kWireJson);
      break;
    }
    case ops::Answer::kEntries:
    case ops::Answer::kNone: {
      auto outcome = service.Find(deadline.ctx(), service::LookupRequest(op, *args));
      if (!outcome) return mcp::ErrorResult(std::string(op.name) + " query failed", outcome.error());
      // A lookup can succeed as a call and still carry an error beside its hits. The tool then
      // reports only the failure, so a client does not take a partial list for the whole answer.
      if (outcome->error) return mcp::ErrorResult("failed to build output", *outcome->error);
      render::AppendPayloadJson(payload, render::BuildEntryOutput(outcome->hits), mcp::kWireJson);
      break;
    }
  }
  return mcp::JsonResult(std::move(payload));
}

// The JSON Schema of the tool's structured content.
std::string OutputSchema(ops::Answer answer) {
  // Stays empty for kNone, for which no case writes anything.
  std::string out;
  JsonWriter w(out, mcp::kWireJson);
  switch (answer) {
    case ops::Answer::kGroups:
      render::AppendGroupsPayloadSchema(w);
      break;
    case ops::Answer::kSuggestions:
      render::AppendSuggestionsSchema(w);
      break;
    case ops::Answer::kEntries:
      render::AppendPayloadSchema(w);
      break;
    case ops::Answer::kWords:
      render::AppendGlossPayloadSchema(w);
      break;
    case ops::Answer::kNone:
      break;
  }
  return out;
}

// How long the instructions wait for the list of groups.
constexpr auto kGroupsWait = std::chrono::milliseconds(500);

// What a tool is for, as the instructions tell it; a tool without a line
// here is told by its description.
std::string_view Guidance(std::string_view tool, bool forms) {
  // The names compared here must match those in the operations table; a tool renamed there falls
  // through to the empty view, and Instructions then uses its description. Only the text for exact
  // depends on `forms`, because only with them does an inflected word lead to another headword's
  // entries.
  if (tool == "exact") {
    return forms
               ? "the entries of one headword; start here for a word to translate or explain. Words as they "
                 "stand in a text are handled: an inflected word (사전을, 먹었어요, dictionaries, ran) that "
                 "has no entry of its own gets the entries of its dictionary forms (사전, 먹다, dictionary, "
                 "run), each under its own headword. Case and Unicode normalisation do not matter."
               : "the entries of one headword; start here for a word to translate or explain. Case and "
                 "Unicode normalisation do not matter.";
  }
  if (tool == "suggest") {
    return "the headwords a term may have meant: its dictionary forms with entries, then near misses in "
           "spelling (사잔 -> 사전, recieve -> receive), closest first. Use it when exact finds nothing.";
  }
  if (tool == "prefix") {
    return "headwords that begin with the term, shorter ones first; % and _ in it match any run of "
           "characters and any one character.";
  }
  if (tool == "meaning") {
    return "full-text search of the definitions (SQLite FTS5), to find words by what they mean. Syntax: "
           "words (all must occur), \"a phrase\" in double quotes, prefix*, AND, OR, NOT and parentheses. "
           "Examples: \"a cup of coffee\" finds that phrase; (shop OR store) NOT tend finds definitions "
           "with either word but without tend. ranking: true orders by relevance (BM25, slower).";
  }
  if (tool == "groups") return "the dictionary groups of the open dictionaries.";
  return {};
}

// Told to the client at initialize: what each tool is for, how terms are
// matched, the full-text syntax, the groups open at start, the default one
// and what an empty result means.
std::string Instructions(const std::vector<std::string>& groups, const std::string& default_group,
                         bool forms) {
  std::string text =
      "quillix looks words up in local dictionary files (Korean-English and English-Korean).\n\nTools:\n";
  for (const ops::Operation& op : ops::Operations()) {
    // The same test as in RegisterMcpTools, so the text names just the tools that are registered.
    if (!op.on(ops::kMcp)) continue;
    std::string_view line = Guidance(op.name, forms);
    if (line.empty()) line = op.description;
    text.append("- ").append(op.name).append(": ").append(line).append("\n");
  }
  text += "\n";
  // An empty list stands for a failed or timed-out query as well as for no groups, so the text
  // points to the tool and does not claim that there are none.
  if (groups.empty()) {
    text += "The groups tool lists the groups. ";
  } else {
    text += "Groups (the headwords' language first):";
    // The first name follows a space and later ones a comma, so groups a and b read ": a, b"
    // before the full stop.
    for (std::size_t i = 0; i < groups.size(); ++i) text += (i ? ", " : " ") + groups[i];
    text += ". ";
  }
  text += "The default group, used when a call names none: " +
          (default_group.empty() ? std::string("none (name one in each call)") : default_group) +
          ".\n\n"
          "An empty list ({\"results\":[]}) means that nothing matched in that group; it is no error. A "
          "group that does not exist gives an empty list too. Then try suggest, another group, or meaning. "
          "A failure is a result with isError and its reason.";
  return text;
}

}  // namespace

// Tools are added first and the instructions last. After a reload SetMcpInstructions alone is
// enough, since the handlers reach the service by reference and the tool listings come from the
// table.
void RegisterMcpTools(mcp::Server& server, const service::Service& service,
                      const ops::RunDefaults& defaults) {
  for (const ops::Operation& op : ops::Operations()) {
    if (!op.on(ops::kMcp)) continue;
    std::vector<mcp::Param> params;
    for (const ops::Param& p : op.params)
      if (p.mcp()) params.push_back({std::string(p.name), McpType(p.type), std::string(p.help), p.required});
    // The handler refers to the table's row and to the service, so both must live as long as the
    // server. It copies `defaults`, so the caller's object may go, and later changes to it do not
    // reach the tools.
    server.AddTool({.name = std::string(op.name),
                    .description = std::string(op.description),
                    .params = std::move(params),
                    .annotations = kLookupHints,
                    .title = std::string(op.title),
                    .output_schema = OutputSchema(op.answer)},
                   [&op, &service, defaults](const Context& ctx, const json& args) {
                     return RunTool(op, service, ctx, args, defaults);
                   });
  }
  SetMcpInstructions(server, service, defaults);
}

void SetMcpInstructions(const mcp::Server& server, const service::Service& service,
                        const ops::RunDefaults& defaults) {
  // The groups are asked for briefly: a dictionary locked by a writer must
  // not hold up the server's start (the instructions then leave them out).
  auto groups = service.Groups(Context::WithTimeout(Context::Background(), kGroupsWait));
  // A failed query, a timeout included, is passed on as an empty list and so never keeps the
  // server from starting.
  server.set_instructions(Instructions(groups ? *groups : std::vector<std::string>{}, defaults.group,
                                       service.forms() != nullptr));
}

// The returned server refers to `service` through its handlers and must be destroyed before it.
// `names` is read only during this call and need not be kept.
std::unique_ptr<mcp::Server> ToolServer(service::Service& service, const ops::RunDefaults& defaults,
                                        const ops::Args* names) {
  // Done first, because registering the tools already queries the service for its groups.
  service.StartServing();
  const ops::Operation& row = ops::Get(ops::Id::kMcp);
  const auto name_of = [&](std::string_view param) {
    if (names) return names->Text(param);
    // The result of Find is used without a check: the mcp row must keep its name and version
    // parameters, both of them text.
    return std::get<std::string>(ops::DefaultOf(*row.Find(param), defaults));
  };
  auto server = std::make_unique<mcp::Server>(name_of("name"), name_of("version"));
  RegisterMcpTools(*server, service, defaults);
  return server;
}

}  // namespace quillix::cli
