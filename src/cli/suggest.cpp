#include "lookup/suggest.h"

#include <string>

#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/flags.h"
#include "cli/option_sets.h"
#include "cli/output.h"
#include "render/lists.h"

namespace quillix::cli {

// The headwords the user may have meant by --term: its dictionary forms
// that have entries, then the near misses.
Status RunSuggest(const Invocation& in) {
  const LookupDefaults& d = in.defaults;
  FlagSet fs("suggest");
  const SuggestOptions opt(fs, d.limit, in.mode);
  if (auto st = fs.Parse(in.args); !st) return st;
  auto mode = ParseOutputMode(*opt.output);
  if (!mode) return Fail(mode.error());
  if (utf8::TrimSpace(*opt.term).empty()) return Fail("suggest requires --term");

  const forms::Forms forms;
  const lookup::SuggestRequest request{
      .group = d.group,
      .term = *opt.term,
      .limit = *opt.limit,
      .source_prefix = d.source_prefix,
      .forms = d.forms ? &forms : nullptr,
      .wait = forms::Wait::kLoad,
  };
  auto suggestions = lookup::Suggest(*in.ctx, *in.store, request);
  if (!suggestions) return Fail(suggestions.error());
  std::string out;
  render::AppendSuggestions(*suggestions, *mode, ColourWanted(), out);
  return WriteStdout(out);
}

}  // namespace quillix::cli
