// The handlers of the console commands (command_table.cpp), one file each.
#pragma once

#include "base/error.h"
#include "cli/command.h"

namespace quillix::cli {

Status RunHelp(const Invocation& in);      // help.cpp
Status RunGroups(const Invocation& in);    // groups.cpp
Status RunLookup(const Invocation& in);    // lookup.cpp: exact, prefix, meaning
Status RunDownload(const Invocation& in);  // download.cpp
Status RunServe(const Invocation& in);     // serve.cpp
Status RunMcp(const Invocation& in);       // mcp.cpp
Status RunVersion(const Invocation& in);   // version.cpp
Status RunImport(const Invocation& in);    // import.cpp
Status RunSuggest(const Invocation& in);   // suggest.cpp
Status RunGloss(const Invocation& in);     // gloss.cpp

// After a lookup in `group` that found nothing: when none of the open
// dictionaries holds the group, writes the note that says so (and which
// groups they hold) on standard error and returns true (lookup.cpp).
bool WroteUnknownGroupNote(const Invocation& in, const std::string& group);

}  // namespace quillix::cli
