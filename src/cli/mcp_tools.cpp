#include "cli/mcp_tools.h"

#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "lookup/gloss.h"
#include "lookup/lookup.h"
#include "lookup/suggest.h"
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

mcp::ToolResult RunGlossTool(const Context& ctx, const json& args, const db::Store& store,
                             const forms::Forms* forms, const LookupDefaults& d,
                             std::chrono::nanoseconds timeout) {
  auto text = mcp::RequiredString(args, "text");
  if (!text) return mcp::ErrorResult("gloss requires text", text.error());
  if (text->size() > lookup::kGlossTextLimit)
    return mcp::ErrorResult(
        "gloss takes a text of at most " + std::to_string(lookup::kGlossTextLimit) + " bytes",
        Error("text too long"));
  lookup::Glosser glosser(store, {.group = mcp::StringOr(args, "group", d.group),
                                  .source_prefix = mcp::StringOr(args, "source_prefix", d.source_prefix),
                                  .forms = forms,
                                  .forms_wait = forms::Wait::kIfReady});
  CallDeadline deadline(ctx, CallTimeout(args, timeout));
  auto words = lookup::GlossText(deadline.ctx(), glosser, *text);
  if (!words) return mcp::ErrorResult("gloss query failed", words.error());
  std::string payload;
  render::AppendGlossPayloadJson(payload, *words);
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

}  // namespace

void RegisterMcpTools(mcp::Server& server, const db::Store& store, const forms::Forms* forms,
                      const lookup::HeadwordIndex* headwords, const LookupDefaults& defaults,
                      std::chrono::nanoseconds timeout) {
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
  server.AddTool(
      {.name = "gloss",
       .description =
           "Explain a whole sentence or passage word by word in one call: use this instead of one exact call "
           "per word. Splits the text into words (Korean eojeol such as 사전을, English words), finds each "
           "word's dictionary form (사전을 -> 사전, 봤어요 -> 보다, ran -> run) and its best dictionary "
           "entry. "
           "Returns {\"words\": [{\"surface\", \"forms\", \"entries\"}]} in text order; a word without "
           "entries has an empty list.",
       .params = {{"text", mcp::ParamType::kString, "The text as written, up to 64 KiB.", true},
                  {"group", mcp::ParamType::kString,
                   "Dictionary group id: ko-en for a Korean text, en-ko for an English one. Defaults to "
                   "configured group.",
                   false},
                  {"source_prefix", mcp::ParamType::kString, "Optional source_dict prefix filter.", false},
                  {"timeout", mcp::ParamType::kNumber, "Optional timeout in seconds.", false}},
       .annotations = kLookupHints},
      [&store, forms, defaults, timeout](const Context& ctx, const json& args) {
        return RunGlossTool(ctx, args, store, forms, defaults, timeout);
      });
}

}  // namespace quillix::cli
