// The terminal styles, plain and rich: the entries of the console lookups
// (md, json and xml handed to AppendStructuredEntries), the group list, the
// suggestions, and the notes written to standard error.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "lookup/hit.h"
#include "lookup/suggest.h"
#include "render/output_mode.h"

namespace quillix::render {

// Appends the outcome of one lookup to `out` in the given mode. When a
// duplicates query failed, its error is returned: the plain and rich styles
// have then appended every entry before the failed one and that entry up to
// its duplicates; the other modes append nothing. Without `colour` the rich
// style writes no colour sequences (NO_COLOR) and keeps its layout. In the
// rich, plain and md modes the dictionary's text is shown with its control
// characters replaced by U+FFFD.
Status AppendEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out, bool colour = true);

// The duplicates block of a plain entry; nothing for fewer than two items.
void AppendPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out);

// The duplicates block of a rich card; nothing for fewer than two items.
// Colour sequences are written only with `colour`.
void AppendRichDuplicates(const std::vector<db::DuplicateEntry>& dups, bool colour, std::string& out);

// A count line and one line per group id (the rich style's count line only).
void AppendGroupsTerminal(const std::vector<std::string>& groups, bool rich, bool colour, std::string& out);

// A count line and one line per suggestion: the headword and why (a
// dictionary form, or its distance in edits).
void AppendSuggestionsTerminal(const std::vector<lookup::Suggestion>& suggestions, bool rich, bool colour,
                               std::string& out);

// "no entry for T: showing its dictionary form F\n" (forms, when several),
// empty when the outcome shows no dictionary form.
std::string FormsNote(const lookup::Outcome& outcome);

// "no group "G" in these dictionaries (groups: A, B)\n": a lookup in a
// group that none of the open dictionaries holds.
std::string UnknownGroupNote(std::string_view group, const std::vector<std::string>& groups);

// "no entry for T: did you mean A, B, C?\n"; empty without suggestions.
std::string DidYouMeanNote(std::string_view term, const std::vector<lookup::Suggestion>& suggestions);

}  // namespace quillix::render
