#include "lookup/lookup.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "db/headword.h"
#include "lookup/suggest.h"
#include "lookup/typed_prefix.h"
#include "render/lists.h"
#include "render/terminal.h"

namespace quillix::cli {

namespace {

// How many near misses a console miss names.
constexpr std::int64_t kDidYouMean = 3;

// The console's notes on a lookup's outcome, for standard error, with the
// dictionary forms on: the group that no dictionary holds (every mode), the
// dictionary forms shown in place of the term (rich, plain, md) and, when
// nothing at all was found, the nearest headwords (rich, plain).
std::string Notes(const service::Service& service, const Context& ctx, const lookup::Request& request,
                  const lookup::Outcome& outcome, OutputMode mode) {
  if (!service.forms()) return {};
  if (outcome.hits.empty()) {
    if (std::string note = UnknownGroupNote(service, ctx, request.group); !note.empty()) return note;
  }
  if (request.kind != lookup::Kind::kExact || mode == OutputMode::kJson || mode == OutputMode::kXml)
    return {};
  std::string notes = render::FormsNote(outcome);
  if (!outcome.hits.empty() || mode == OutputMode::kMd) return notes;
  const std::string_view trimmed = utf8::TrimSpace(request.term);
  const auto term = db::NormalizedHeadword(trimmed);
  if (!term) return notes;
  // The lookup's answer stands; a failure here only means no note.
  if (lookup::LoneConsonants(*term)) {
    // Initial consonants name the headwords they begin, not other letters.
    auto matches = lookup::TypedPrefixEntries(ctx, service.store(), request.group, *term, kDidYouMean,
                                              request.source_prefix, {});
    if (!matches) return notes;
    std::vector<lookup::Suggestion> named;
    for (db::Entry& e : *matches) {
      const auto same = [&](const lookup::Suggestion& s) {
        return s.normalized_headword == e.normalized_headword;
      };
      if (std::ranges::none_of(named, same))
        named.push_back(
            {.headword = std::move(e.headword), .normalized_headword = std::move(e.normalized_headword)});
    }
    return notes + render::DidYouMeanNote(trimmed, named);
  }
  auto near = service.NearMisses(ctx, request.group, *term, kDidYouMean, request.source_prefix);
  if (near) notes += render::DidYouMeanNote(trimmed, *near);
  return notes;
}

}  // namespace

std::string UnknownGroupNote(const service::Service& service, const Context& ctx, const std::string& group) {
  // The lookup's answer stands; a failure here only means no note.
  auto groups = service.Groups(ctx);
  if (!groups || std::ranges::find(*groups, group) != groups->end()) return {};
  return render::UnknownGroupNote(group, *groups);
}

bool WroteUnknownGroupNote(const Invocation& in, const std::string& group) {
  const std::string note = UnknownGroupNote(*in.service, *in.ctx, group);
  WriteStderr(note);
  return !note.empty();
}

Result<LookupAnswer> AnswerLookup(const service::Service& service, const Context& ctx,
                                  const lookup::Request& request, OutputMode mode) {
  auto outcome = service.Find(ctx, request);
  if (!outcome) return Fail(outcome.error());
  LookupAnswer answer;
  answer.status = render::AppendEntries(*outcome, mode, answer.out, ColourWanted());
  if (answer.status) answer.notes = Notes(service, ctx, request, *outcome, mode);
  return answer;
}

// exact, prefix and meaning: parses the command's options, runs its lookup
// and prints the entries.
Status RunLookup(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const OutputMode mode = *ParseOutputMode(parsed->values.Text("output"));
  auto answer = AnswerLookup(*in.service, *in.ctx, service::LookupRequest(in.op, parsed->values), mode);
  if (!answer) return Fail(answer.error());
  // What was printed stays, also when the duplicates query failed midway.
  Status written = WriteStdout(answer->out);
  if (!answer->status) return answer->status;
  if (written) WriteStderr(answer->notes);
  return written;
}

}  // namespace quillix::cli
