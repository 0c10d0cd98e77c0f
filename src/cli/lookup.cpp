#include "lookup/lookup.h"

#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "db/headword.h"
#include "lookup/suggest.h"
#include "render/lists.h"
#include "render/terminal.h"

namespace quillix::cli {

namespace {

using lookup::Kind;

// How many near misses a console miss names.
constexpr std::int64_t kDidYouMean = 3;

// The console's notes on a lookup's outcome, on standard error: the
// dictionary forms shown in place of the term (rich, plain, md) and, when
// nothing at all was found, the nearest headwords (rich, plain).
void WriteNotes(const Invocation& in, const lookup::Request& request, const lookup::Outcome& outcome,
                OutputMode mode) {
  if (request.forms == nullptr || mode == OutputMode::kJson || mode == OutputMode::kXml) return;
  WriteStderr(render::FormsNote(outcome));
  if (!outcome.hits.empty() || mode == OutputMode::kMd) return;
  const std::string_view trimmed = utf8::TrimSpace(request.term);
  const auto term = db::NormalizedHeadword(trimmed);
  if (!term) return;
  // The lookup's answer stands; a failure here only means no note.
  auto near =
      lookup::NearMisses(*in.ctx, *in.store, request.group, *term, kDidYouMean, request.source_prefix);
  if (near) WriteStderr(render::DidYouMeanNote(trimmed, *near));
}

// Parses the command's options, runs its lookup and prints the entries.
Status RunLookup(Kind kind, const Invocation& in) {
  const LookupDefaults& d = in.defaults;
  const char* name = kind == Kind::kExact ? "exact" : kind == Kind::kPrefix ? "prefix" : "meaning";
  FlagSet fs(name);
  const LookupOptions opt(fs, kind, d.limit, in.mode);
  if (auto st = fs.Parse(in.args); !st) return st;

  auto parsed = ParseOutputMode(*opt.output);
  if (!parsed) return Fail(parsed.error());
  if (utf8::TrimSpace(*opt.term).empty()) {
    return Fail(kind == Kind::kMeaning ? "meaning requires --query" : std::string(name) + " requires --term");
  }

  lookup::Request request{
      .kind = kind,
      .group = d.group,
      .term = *opt.term,
      .limit = *opt.limit,
      .ranked = kind == lookup::Kind::kMeaning && (!*opt.fast || *opt.ranking),
      .source_prefix = d.source_prefix,
  };
  // The language data load only if an exact lookup misses.
  const forms::Forms forms;
  if (kind == Kind::kExact && d.forms) request.forms = &forms;
  request.typing = d.forms && kind != Kind::kMeaning;
  auto outcome = lookup::Find(*in.ctx, *in.store, request);
  if (!outcome) return Fail(outcome.error());

  std::string out;
  Status st = render::AppendEntries(*outcome, *parsed, out, ColourWanted());
  // What was printed stays, also when the duplicates query failed midway.
  Status written = WriteStdout(out);
  if (!st) return st;
  if (written) WriteNotes(in, request, *outcome, *parsed);
  return written;
}

}  // namespace

Status RunExact(const Invocation& in) { return RunLookup(Kind::kExact, in); }
Status RunPrefix(const Invocation& in) { return RunLookup(Kind::kPrefix, in); }
Status RunMeaning(const Invocation& in) { return RunLookup(Kind::kMeaning, in); }

}  // namespace quillix::cli
