/*
 * Sends an invocation to its handler by the id of its operation and hands that handler's Status
 * back unchanged. Exact, prefix and meaning lookups share one handler, which gets the whole
 * invocation.
 */
#include "cli/command.h"
#include "cli/commands.h"

namespace quillix::cli {

Status RunCommand(const Invocation& in) {
  switch (in.op.id) {
    case ops::Id::kGroups:
      return RunGroups(in);
    case ops::Id::kExact:
    case ops::Id::kPrefix:
    case ops::Id::kMeaning:
      return RunLookup(in);
    case ops::Id::kSuggest:
      return RunSuggest(in);
    case ops::Id::kGloss:
      return RunGloss(in);
    case ops::Id::kInteractive:
      return RunInteractive(in);
    case ops::Id::kServe:
      return RunServe(in);
    case ops::Id::kMcp:
      return RunMcp(in);
    case ops::Id::kDownload:
      return RunDownload(in);
    case ops::Id::kImport:
      return RunImport(in);
    case ops::Id::kVersion:
      return RunVersion(in);
    case ops::Id::kHelp:
      // Leaves the switch for the call below, so an id without a case here ends in the help too.
      break;
  }
  return RunHelp(in);
}

}  // namespace quillix::cli
