#include "lookup/lookup.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "db/headword.h"
#include "lookup/suggest.h"
#include "render/lists.h"
#include "render/terminal.h"

namespace quillix::cli {

namespace {

// How many near misses a console miss names.
constexpr std::int64_t kDidYouMean = 3;

// The console's notes on a lookup's outcome, on standard error, with the
// dictionary forms on: the group that no dictionary holds (every mode), the
// dictionary forms shown in place of the term (rich, plain, md) and, when
// nothing at all was found, the nearest headwords (rich, plain).
void WriteNotes(const Invocation& in, const lookup::Request& request, const lookup::Outcome& outcome,
                OutputMode mode) {
  if (!in.service->forms()) return;
  if (outcome.hits.empty() && WroteUnknownGroupNote(in, request.group)) return;
  if (request.kind != lookup::Kind::kExact || mode == OutputMode::kJson || mode == OutputMode::kXml) return;
  WriteStderr(render::FormsNote(outcome));
  if (!outcome.hits.empty() || mode == OutputMode::kMd) return;
  const std::string_view trimmed = utf8::TrimSpace(request.term);
  const auto term = db::NormalizedHeadword(trimmed);
  if (!term) return;
  // The lookup's answer stands; a failure here only means no note.
  auto near = in.service->NearMisses(*in.ctx, request.group, *term, kDidYouMean, request.source_prefix);
  if (near) WriteStderr(render::DidYouMeanNote(trimmed, *near));
}

}  // namespace

bool WroteUnknownGroupNote(const Invocation& in, const std::string& group) {
  // The lookup's answer stands; a failure here only means no note.
  auto groups = in.service->Groups(*in.ctx);
  if (!groups || std::ranges::find(*groups, group) != groups->end()) return false;
  WriteStderr(render::UnknownGroupNote(group, *groups));
  return true;
}

// exact, prefix and meaning: parses the command's options, runs its lookup
// and prints the entries.
Status RunLookup(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const OutputMode mode = *ParseOutputMode(parsed->values.Text("output"));
  const lookup::Request request = service::LookupRequest(in.op, parsed->values);
  auto outcome = in.service->Find(*in.ctx, request);
  if (!outcome) return Fail(outcome.error());

  std::string out;
  Status st = render::AppendEntries(*outcome, mode, out, ColourWanted());
  // What was printed stays, also when the duplicates query failed midway.
  Status written = WriteStdout(out);
  if (!st) return st;
  if (written) WriteNotes(in, request, *outcome, mode);
  return written;
}

}  // namespace quillix::cli
