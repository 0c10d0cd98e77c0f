// The handlers of the console commands (command_table.cpp), one file each.
#pragma once

#include <string>

#include "base/error.h"
#include "cli/command.h"

namespace quillix::cli {

// One lookup's answer as the console prints it: the entries in the mode,
// the notes for standard error (dictionary forms shown, did you mean), and
// the error of a duplicates query that failed midway (`out` then holds
// what comes before it; the notes are empty).
struct LookupAnswer {
  std::string out;
  std::string notes;
  Status status;
};
Result<LookupAnswer> AnswerLookup(const service::Service& service, const Context& ctx,
                                  const lookup::Request& request, OutputMode mode);  // lookup.cpp

Status RunHelp(const Invocation& in);         // help.cpp
Status RunGroups(const Invocation& in);       // groups.cpp
Status RunLookup(const Invocation& in);       // lookup.cpp: exact, prefix, meaning
Status RunDownload(const Invocation& in);     // download.cpp
Status RunServe(const Invocation& in);        // serve.cpp
Status RunMcp(const Invocation& in);          // mcp.cpp
Status RunVersion(const Invocation& in);      // version.cpp
Status RunImport(const Invocation& in);       // import.cpp
Status RunSuggest(const Invocation& in);      // suggest.cpp
Status RunGloss(const Invocation& in);        // gloss.cpp
Status RunInteractive(const Invocation& in);  // interactive.cpp

// The note on a group that none of the open dictionaries holds (and which
// groups they hold), or nothing (lookup.cpp).
std::string UnknownGroupNote(const service::Service& service, const Context& ctx, const std::string& group);

// After a lookup in `group` that found nothing: when none of the open
// dictionaries holds the group, writes the note that says so (and which
// groups they hold) on standard error and returns true (lookup.cpp).
bool WroteUnknownGroupNote(const Invocation& in, const std::string& group);

}  // namespace quillix::cli
