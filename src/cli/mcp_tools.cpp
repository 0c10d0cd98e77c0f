#include "cli/mcp_tools.h"

#include <span>
#include <string>
#include <vector>

#include "lookup/lookup.h"
#include "lookup/suggest.h"
#include "mcp/arguments.h"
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

// What tells the three lookup tools apart.
struct LookupTool {
  lookup::Kind kind;
  const char* text_param;    // "term" or "query"
  const char* missing_text;  // "exact requires term"
  const char* query_failed;  // "exact query failed"
};

constexpr LookupTool kExact{lookup::Kind::kExact, "term", "exact requires term", "exact query failed"};
constexpr LookupTool kPrefix{lookup::Kind::kPrefix, "term", "prefix requires term", "prefix query failed"};
constexpr LookupTool kMeaning{lookup::Kind::kMeaning, "query", "meaning requires query",
                              "meaning query failed"};

// A "timeout" argument in seconds; 0 or less means the default.
std::chrono::nanoseconds CallTimeout(const json& args, std::chrono::nanoseconds def) {
  const std::int64_t seconds = mcp::IntOr(args, "timeout", 0);
  return seconds <= 0 ? def : TimeoutOfSeconds(seconds);
}

// The result object of a payload written in the one JSON shape of
// render/json.h (compact), as the value a tool result carries.
mcp::ToolResult PayloadResult(const std::string& payload) { return mcp::JsonResult(json::parse(payload)); }

mcp::ToolResult RunGroupsTool(const Context& ctx, const db::Store& store, std::chrono::nanoseconds timeout) {
  CallDeadline deadline(ctx, timeout);
  auto groups = lookup::Groups(deadline.ctx(), store);
  if (!groups) return mcp::ErrorResult("failed to list groups", groups.error());
  std::string payload;
  render::AppendGroupsPayloadJson(payload, *groups, {});
  return PayloadResult(payload);
}

mcp::ToolResult RunLookupTool(const LookupTool& tool, const Context& ctx, const json& args,
                              const db::Store& store, const forms::Forms* forms, const LookupDefaults& d,
                              std::chrono::nanoseconds timeout) {
  auto text = mcp::RequiredString(args, tool.text_param);
  if (!text) return mcp::ErrorResult(tool.missing_text, text.error());
  lookup::Request request{
      .kind = tool.kind,
      .group = mcp::StringOr(args, "group", d.group),
      .term = std::move(*text),
      .limit = mcp::IntOr(args, "limit", d.limit),
      .ranked = tool.kind == lookup::Kind::kMeaning && mcp::BoolOr(args, "ranking", false),
      .source_prefix = mcp::StringOr(args, "source_prefix", d.source_prefix)};
  if (tool.kind == lookup::Kind::kExact) {
    request.forms = forms;
    request.forms_wait = forms::Wait::kIfReady;
  }
  CallDeadline deadline(ctx, CallTimeout(args, timeout));
  auto outcome = lookup::Find(deadline.ctx(), store, request);
  if (!outcome) return mcp::ErrorResult(tool.query_failed, outcome.error());
  if (outcome->error) return mcp::ErrorResult("failed to build output", *outcome->error);
  std::string payload;
  render::AppendPayloadJson(payload, render::BuildEntryOutput(outcome->hits), {});
  return PayloadResult(payload);
}

mcp::ToolResult RunSuggestTool(const Context& ctx, const json& args, const db::Store& store,
                               const forms::Forms* forms, const lookup::HeadwordIndex* headwords,
                               const LookupDefaults& d, std::chrono::nanoseconds timeout) {
  auto term = mcp::RequiredString(args, "term");
  if (!term) return mcp::ErrorResult("suggest requires term", term.error());
  const lookup::SuggestRequest request{
      .group = mcp::StringOr(args, "group", d.group),
      .term = std::move(*term),
      .limit = mcp::IntOr(args, "limit", d.limit),
      .source_prefix = mcp::StringOr(args, "source_prefix", d.source_prefix),
      .forms = forms,
      .wait = forms::Wait::kIfReady,
      .headwords = headwords,
  };
  CallDeadline deadline(ctx, CallTimeout(args, timeout));
  auto suggestions = lookup::Suggest(deadline.ctx(), store, request);
  if (!suggestions) return mcp::ErrorResult("suggest query failed", suggestions.error());
  std::string payload;
  render::AppendSuggestionsJson(payload, *suggestions, {});
  return PayloadResult(payload);
}

std::vector<mcp::Param> LookupParams(const char* text_param, const char* text_help, const char* group_help,
                                     const char* source_help, bool with_ranking) {
  std::vector<mcp::Param> params = {
      {text_param, mcp::ParamType::kString, text_help, true},
      {"group", mcp::ParamType::kString, group_help, false},
      {"limit", mcp::ParamType::kNumber, "Maximum result count. Defaults to configured limit.", false},
  };
  if (with_ranking)
    params.push_back({"ranking", mcp::ParamType::kBoolean,
                      "If true, use ranked mode (slower). Default false (fast mode).", false});
  params.push_back({"source_prefix", mcp::ParamType::kString, source_help, false});
  params.push_back({"timeout", mcp::ParamType::kNumber, "Optional timeout in seconds.", false});
  return params;
}

// Told to the client at initialize: what each tool is for, how terms are
// matched, the full-text syntax, the groups open at start and what an empty
// result means.
std::string Instructions(const std::vector<std::string>& groups, const std::string& default_group,
                         bool forms) {
  std::string text =
      "quillix looks words up in local dictionary files (Korean-English and English-Korean).\n\n"
      "Tools:\n"
      "- exact: the entries of one headword; start here for a word to translate or explain. ";
  if (forms) {
    text +=
        "Words as they stand in a text are handled: an inflected word (사전을, 먹었어요, dictionaries, ran) "
        "that has no entry of its own gets the entries of its dictionary forms (사전, 먹다, dictionary, "
        "run), "
        "each under its own headword. ";
  }
  text +=
      "Case and Unicode normalisation do not matter.\n"
      "- suggest: the headwords a term may have meant: its dictionary forms with entries, then near misses "
      "in spelling (사잔 -> 사전, recieve -> receive), closest first. Use it when exact finds nothing.\n"
      "- prefix: headwords that begin with the term, shorter ones first; % and _ in it match any run of "
      "characters and any one character.\n"
      "- meaning: full-text search of the definitions (SQLite FTS5), to find words by what they mean. "
      "Syntax: words (all must occur), \"a phrase\" in double quotes, prefix*, AND, OR, NOT and "
      "parentheses. Examples: \"a cup of coffee\" finds that phrase; (shop OR store) NOT tend finds "
      "definitions with either word but without tend. ranking: true orders by relevance (BM25, slower).\n"
      "- groups: the dictionary groups of the open dictionaries.\n\n";
  if (!groups.empty()) {
    text += "Groups (the headwords' language first):";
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

void RegisterMcpTools(mcp::Server& server, const db::Store& store, const forms::Forms* forms,
                      const lookup::HeadwordIndex* headwords, const LookupDefaults& defaults,
                      std::chrono::nanoseconds timeout) {
  {
    const Context ctx = Context::WithTimeout(Context::Background(), timeout);
    auto groups = lookup::Groups(ctx, store);
    server.set_instructions(
        Instructions(groups ? *groups : std::vector<std::string>{}, defaults.group, forms != nullptr));
  }
  server.AddTool(
      {.name = "groups",
       .description = "List available dictionary groups.",
       .params = {},
       .annotations = kLookupHints},
      [&store, timeout](const Context& ctx, const json&) { return RunGroupsTool(ctx, store, timeout); });
  const auto add_lookup = [&](const char* name, const char* description, const LookupTool& tool,
                              std::vector<mcp::Param> params) {
    server.AddTool(
        {.name = name, .description = description, .params = std::move(params), .annotations = kLookupHints},
        [&tool, &store, forms, defaults, timeout](const Context& ctx, const json& args) {
          return RunLookupTool(tool, ctx, args, store, forms, defaults, timeout);
        });
  };
  add_lookup("exact", "Exact headword lookup.", kExact,
             LookupParams("term", "Exact lookup term.",
                          "Dictionary group id, e.g. ko-en. Defaults to configured group.",
                          "Optional source_dict prefix filter, e.g. lingoes.", false));
  add_lookup(
      "prefix", "Prefix headword lookup.", kPrefix,
      LookupParams("term", "Prefix term.", "Dictionary group id, e.g. en-ko. Defaults to configured group.",
                   "Optional source_dict prefix filter.", false));
  add_lookup("meaning", "Meaning/full-text lookup using SQLite FTS5.", kMeaning,
             LookupParams("query", "FTS query string.", "Dictionary group id. Defaults to configured group.",
                          "Optional source_dict prefix filter.", true));
  server.AddTool(
      {.name = "suggest",
       .description = "Headwords the term may have meant: its dictionary forms (ran -> run, 먹었다 -> 먹다) "
                      "that have entries, then near misses in spelling, closest first.",
       .params = {{"term", mcp::ParamType::kString, "The word as it was read or typed.", true},
                  {"group", mcp::ParamType::kString,
                   "Dictionary group id, e.g. ko-en. Defaults to configured group.", false},
                  {"limit", mcp::ParamType::kNumber,
                   "Maximum suggestion count. Defaults to configured limit.", false},
                  {"source_prefix", mcp::ParamType::kString, "Optional source_dict prefix filter.", false},
                  {"timeout", mcp::ParamType::kNumber, "Optional timeout in seconds.", false}},
       .annotations = kLookupHints},
      [&store, forms, headwords, defaults, timeout](const Context& ctx, const json& args) {
        return RunSuggestTool(ctx, args, store, forms, headwords, defaults, timeout);
      });
}

}  // namespace quillix::cli
