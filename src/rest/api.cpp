#include "rest/api.h"

#include <malloc.h>

#include <nlohmann/json.hpp>

#include "base/json_writer.h"
#include "base/utf8.h"
#include "render/gloss.h"
#include "render/json.h"
#include "service/service.h"

namespace quillix::rest {

namespace {

// From this size on, an answer hands back to the system the memory that
// building it freed: the allocator keeps such pages for the thread that freed
// them, so each worker would go on holding the most that one answer ever
// needed, beside the bodies that clients have yet to read.
constexpr std::size_t kLargeBody = 8 << 20;

// {"results":[...]} in a string allocated once, at the size of the body and
// its newline: a string that grows holds its old and its new copy at once,
// and a body can be as large as the limit asks. Each record is written
// twice, first to measure it.
std::string ResultsJson(Records records) {
  std::string json;
  render::AppendPayloadJson(json, {}, {});
  std::size_t size = json.size() + 1;
  for (const render::EntryOut& e : records) {
    json.clear();
    JsonWriter w(json, {});
    render::AppendEntryJson(w, e);
    size += json.size() + 1;  // and the comma before the next
  }
  const bool large = size >= kLargeBody;
  if (large) malloc_trim(0);  // what the rows took before they became records: the body's place
  json = {};
  json.reserve(size);
  render::AppendPayloadJson(json, records, {});
  records = {};
  if (large) malloc_trim(0);
  return json;
}

}  // namespace

Response Api::Serve(Endpoint endpoint, const QueryValues& q, const Context& request_ctx,
                    const Body& body) const {
  Response r;
  if (endpoint.healthz()) {
    WriteHealth(r);
    return r;
  }
  const ops::Operation& op = *endpoint.op;
  const ops::Args args = ReadQuery(op, q, defaults_);
  if (op.answer == ops::Answer::kWords) return Gloss(args, body, request_ctx);
  // A lookup needs its text and a group; neither is looked for without both.
  if (const ops::Param* text = op.Text()) {
    if (args.Text(text->name).empty() || args.Text("group").empty()) {
      WriteApiError(r, 400,
                    std::string(op.name) + " requires query params: " + std::string(text->name) + ", group");
      return r;
    }
  }
  switch (op.answer) {
    case ops::Answer::kGroups:
      return Groups(args, request_ctx);
    case ops::Answer::kSuggestions:
      return Suggest(args, request_ctx);
    case ops::Answer::kEntries:
    case ops::Answer::kWords:
    case ops::Answer::kNone:
      break;
  }
  return Lookup(op, args, request_ctx);
}

Response Api::PageSettings() const {
  Response r;
  std::string json;
  JsonWriter w(json, {});
  w.BeginObject();
  w.Key("default_group");
  w.String(defaults_.group);
  w.EndObject();
  WriteJson(r, 200, std::move(json));
  r.fields = {{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};
  return r;
}

Response Api::Groups(const ops::Args& args, const Context& request_ctx) const {
  const Context ctx = Context::WithTimeout(request_ctx, args.Duration("timeout"));
  Response r;
  auto groups = backend_.Groups(ctx);
  if (!groups) {
    WriteApiError(r, 500, groups.error().message());
  } else {
    std::string json;
    render::AppendGroupsPayloadJson(json, *groups, {});
    WriteJson(r, 200, std::move(json));
  }
  ctx.Cancel();
  return r;
}

Response Api::Lookup(const ops::Operation& op, const ops::Args& args, const Context& request_ctx) const {
  const Context ctx = Context::WithTimeout(request_ctx, args.Duration("timeout"));
  Response r;
  auto records = backend_.Find(ctx, service::LookupRequest(op, args));
  if (!records) {
    // A query refused by its bounds is the client's to change; anything else is ours.
    WriteApiError(r, records.error().Is(ErrorKind::kInvalidArgument) ? 400 : 500, records.error().message());
  } else {
    WriteJson(r, 200, ResultsJson(std::move(*records)));
  }
  ctx.Cancel();
  return r;
}

Response Api::Suggest(const ops::Args& args, const Context& request_ctx) const {
  const Context ctx = Context::WithTimeout(request_ctx, args.Duration("timeout"));
  Response r;
  auto suggestions = backend_.Suggest(ctx, service::SuggestRequest(args));
  if (!suggestions) {
    WriteApiError(r, 500, suggestions.error().message());
  } else {
    std::string json;
    render::AppendSuggestionsJson(json, *suggestions, {});
    WriteJson(r, 200, std::move(json));
  }
  ctx.Cancel();
  return r;
}

// The text comes from the body, plain text or a JSON object {"text": ...,
// "group": ..., "source_prefix": ...} (whose members beat the query's),
// else from the `text` parameter.
Response Api::Gloss(const ops::Args& args, const Body& body, const Context& request_ctx) const {
  Response r;
  if (body.unread || body.bytes.size() > lookup::kGlossTextLimit) {
    WriteApiError(r, 413,
                  "gloss takes a text of at most " + std::to_string(lookup::kGlossTextLimit) +
                      " bytes, in a body with its Content-Length");
    return r;
  }
  lookup::GlossRequest req = service::GlossRequest(args);
  std::string text = args.Text("text");
  if (!body.bytes.empty()) {
    if (std::string_view(body.content_type).starts_with("application/json")) {
      const auto doc = nlohmann::json::parse(body.bytes, nullptr, false);
      const auto member = [&](const char* key) -> std::optional<std::string> {
        if (!doc.is_object() || !doc.contains(key) || !doc[key].is_string()) return std::nullopt;
        return doc[key].get<std::string>();
      };
      // A group or source_prefix that is no text is refused, not passed
      // over for the query's or the default.
      const auto not_text = [&](const char* key) {
        return doc.is_object() && doc.contains(key) && !doc[key].is_string() && !doc[key].is_null();
      };
      if (not_text("group") || not_text("source_prefix")) {
        WriteApiError(r, 400, "gloss takes group and source_prefix as strings");
        return r;
      }
      if (!member("text")) {
        WriteApiError(r, 400, "gloss takes a JSON body of the form {\"text\": \"...\"}");
        return r;
      }
      text = *member("text");
      if (auto g = member("group"); g && !utf8::TrimSpace(*g).empty()) req.group = utf8::TrimSpace(*g);
      if (auto p = member("source_prefix"); p && !utf8::TrimSpace(*p).empty())
        req.source_prefix = utf8::TrimSpace(*p);
    } else {
      text = body.bytes;
    }
  }
  if (utf8::TrimSpace(text).empty() || req.group.empty()) {
    WriteApiError(r, 400, "gloss requires a text (query param text, or the request body) and a group");
    return r;
  }
  if (utf8::ValidPrefix(text, 0) != text.size()) {
    WriteApiError(r, 400, "gloss requires a text in UTF-8");
    return r;
  }
  const Context ctx = Context::WithTimeout(request_ctx, args.Duration("timeout"));
  auto words = backend_.Gloss(ctx, req, text);
  if (!words) {
    WriteApiError(r, 500, words.error().message());
  } else {
    std::string json;
    render::AppendGlossPayloadJson(json, *words, {});
    WriteJson(r, 200, std::move(json));
  }
  ctx.Cancel();
  return r;
}

}  // namespace quillix::rest
