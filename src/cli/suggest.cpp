#include "lookup/suggest.h"

#include <string>

#include "cli/commands.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "render/lists.h"

namespace quillix::cli {

// The headwords the user may have meant by --term: its dictionary forms
// that have entries, then the near misses.
Status RunSuggest(const Invocation& in) {
  auto parsed = ParseOptions(in.op, in.args, in.defaults);
  if (!parsed) return Fail(std::move(parsed.error()));
  const OutputMode mode = *ParseOutputMode(parsed->values.Text("output"));
  auto suggestions = in.service->Suggest(*in.ctx, service::SuggestRequest(parsed->values));
  if (!suggestions) return Fail(suggestions.error());
  std::string out;
  render::AppendSuggestions(*suggestions, mode, ColourWanted(), out);
  Status written = WriteStdout(out);
  if (written && suggestions->empty() && in.service->forms())
    (void)WroteUnknownGroupNote(in, parsed->values.Text("group"));
  return written;
}

}  // namespace quillix::cli
