#include <iterator>

#include "cli/command.h"
#include "cli/commands.h"

namespace quillix::cli {

namespace {

// Help, version, download and import need no dictionary: a user without one
// must be able to read the usage, tell the version and fetch or make a
// dictionary. version, import, suggest and gloss are not listed in the
// usage text.
constexpr Command kCommands[] = {
    {"groups", Needs::kDictionary, RunGroups},
    {"download", Needs::kNothing, RunDownload},
    {"exact", Needs::kDictionary, RunExact},
    {"prefix", Needs::kDictionary, RunPrefix},
    {"meaning", Needs::kDictionary, RunMeaning},
    {"serve", Needs::kDictionaryUntilStopped, RunServe},
    {"mcp", Needs::kDictionaryUntilStopped, RunMcp},
    {"version", Needs::kNothing, RunVersion},
    {"help", Needs::kNothing, RunHelp},
    {"-h", Needs::kNothing, RunHelp},
    {"--help", Needs::kNothing, RunHelp},
    {"import", Needs::kNothing, RunImport},
    {"suggest", Needs::kDictionary, RunSuggest},
    {"gloss", Needs::kDictionary, RunGloss},
};

}  // namespace

const Command* FindCommand(std::string_view word) {
  for (const Command& c : kCommands)
    if (c.word == word) return &c;
  return nullptr;
}

}  // namespace quillix::cli
