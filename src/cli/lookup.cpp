/*
 * Runs the exact, prefix and meaning commands through one function, RunLookup, which differs by
 * kind only in the names, the required option and the ranking. It parses and checks the options,
 * builds a request from them and the configured defaults, then renders the outcome and writes it.
 */
#include "lookup/lookup.h"

#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "render/terminal.h"

namespace quillix::cli {

namespace {

using lookup::Kind;

// Parses the command's options, runs its lookup and prints the entries.
Status RunLookup(Kind kind, const Invocation& in) {
  const LookupDefaults& d = in.defaults;
  const char* name = kind == Kind::kExact ? "exact" : kind == Kind::kPrefix ? "prefix" : "meaning";
  FlagSet fs(name);
  const LookupOptions opt(fs, kind, d.limit, in.mode);
  if (auto st = fs.Parse(in.args); !st) return st;

  auto parsed = ParseOutputMode(*opt.output);
  if (!parsed) return Fail(parsed.error());
  // Trimming serves this test alone; the request below gets the term as typed.
  if (utf8::TrimSpace(*opt.term).empty()) {
    return Fail(kind == Kind::kMeaning ? "meaning requires --query" : std::string(name) + " requires --term");
  }

  // Only meaning can be ranked, and it is unless --fast is given; --fast together with --ranking
  // still ranks.
  const lookup::Request request{
      .kind = kind,
      .group = d.group,
      .term = *opt.term,
      .limit = *opt.limit,
      .ranked = kind == lookup::Kind::kMeaning && (!*opt.fast || *opt.ranking),
      .source_prefix = d.source_prefix,
  };
  auto outcome = lookup::Find(*in.ctx, *in.store, request);
  if (!outcome) return Fail(outcome.error());

  std::string out;
  Status st = render::AppendEntries(*outcome, *parsed, out, ColourWanted());
  // What was printed stays, also when the duplicates query failed midway.
  Status written = WriteStdout(out);
  // A rendering error takes precedence over a failed write.
  if (!st) return st;
  return written;
}

}  // namespace

Status RunExact(const Invocation& in) { return RunLookup(Kind::kExact, in); }
Status RunPrefix(const Invocation& in) { return RunLookup(Kind::kPrefix, in); }
Status RunMeaning(const Invocation& in) { return RunLookup(Kind::kMeaning, in); }

}  // namespace quillix::cli
