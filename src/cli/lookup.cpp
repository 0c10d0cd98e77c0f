#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/output.h"
#include "render/terminal.h"

namespace quillix::cli {

namespace {

enum class Lookup { kExact, kPrefix, kMeaning };

constexpr const char* kOutputHelp = "output mode: rich|plain|md|json|xml";

// Parses the command's options, runs its lookup and prints the entries.
Status runLookup(Lookup kind, const Context& ctx, const db::Store& store, const LookupDefaults& d,
                 const Args& args, OutputMode mode) {
  const char* name = kind == Lookup::kExact ? "exact" : kind == Lookup::kPrefix ? "prefix" : "meaning";
  FlagSet fs(name);
  std::string* term = nullptr;
  bool* fast = nullptr;
  bool* ranking = nullptr;
  switch (kind) {
    case Lookup::kExact:
      term = fs.String("term", "", "headword");
      break;
    case Lookup::kPrefix:
      term = fs.String("term", "", "prefix term");
      break;
    case Lookup::kMeaning:
      term = fs.String("query", "", "FTS query");
      fast = fs.Bool("fast", true, "fast FTS mode (default)");
      ranking = fs.Bool("ranking", false, "ranked FTS mode (slower, more precise)");
      break;
  }
  std::int64_t* limit = fs.Int("limit", d.limit, "max results");
  std::string* output = fs.String("output", std::string(render::ModeName(mode)), kOutputHelp);
  if (auto st = fs.Parse(args); !st) return st;

  auto parsed = parseOutputStyle(*output);
  if (!parsed) return Fail(parsed.error());
  if (utf8::TrimSpace(*term).empty()) {
    return Fail(kind == Lookup::kMeaning ? "meaning requires --query"
                                         : std::string(name) + " requires --term");
  }

  Result<std::vector<db::Entry>> entries;
  switch (kind) {
    case Lookup::kExact:
      entries = store.Exact(ctx, d.group, *term, *limit, d.source_prefix);
      break;
    case Lookup::kPrefix:
      entries = store.Prefix(ctx, d.group, *term, *limit, d.source_prefix);
      break;
    case Lookup::kMeaning:
      entries = store.Meaning(ctx, d.group, *term, *limit, *fast && !*ranking, d.source_prefix);
      break;
  }
  if (!entries) return Fail(entries.error());

  std::string out;
  Status st = render::printEntries(ctx, store, *entries, *parsed, d.source_prefix, out);
  // What was printed stays, also when the duplicates query failed midway.
  Status written = WriteStdout(out);
  if (!st) return st;
  if (*parsed == OutputMode::kJson) return written;  // the JSON writer reports write failures
  return {};
}

}  // namespace

Status runExact(const Context& ctx, const db::Store& store, const LookupDefaults& d, const Args& args,
                OutputMode mode) {
  return runLookup(Lookup::kExact, ctx, store, d, args, mode);
}
Status runPrefix(const Context& ctx, const db::Store& store, const LookupDefaults& d, const Args& args,
                 OutputMode mode) {
  return runLookup(Lookup::kPrefix, ctx, store, d, args, mode);
}
Status runMeaning(const Context& ctx, const db::Store& store, const LookupDefaults& d, const Args& args,
                  OutputMode mode) {
  return runLookup(Lookup::kMeaning, ctx, store, d, args, mode);
}

}  // namespace quillix::cli
