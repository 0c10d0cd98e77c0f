// The statement texts the store runs, but for those of the prefix lookup
// over index ranges (db/prefix_ranges.cpp). User text only ever goes into
// the positional arguments; `filtered` adds the source-prefix LIKE clause.
#pragma once

#include <string>
#include <string_view>

namespace quillix::db {

// Arguments: none.
const std::string& GroupsSql();
// The rows of GroupsSql, read with one index seek per group where an index
// led by dictionary_group_id serves the seeks (the next group is the first
// key above the current one): a NULL group first, then the others in the
// column's order. Without such an index every seek is a scan, so the store
// runs GroupsSql there. Arguments: none.
const std::string& GroupsSkipScanSql();
// Arguments: group, term, [source pattern], limit. Where index ranges can
// stand in for PrefixSql's LIKE, its rows are read over them instead, by
// statements of their own (db/prefix_ranges.h).
const std::string& ExactSql(bool filtered);
// ExactSql's rows in the index search's order: no ORDER BY, the same
// arguments (db/exact_rows.h).
const std::string& UnorderedExactSql(bool filtered);
const std::string& PrefixSql(bool filtered);
// The keys of PrefixSql's ORDER BY with `alias` ("" or "e.") before each
// column, for the statements of the prefix lookup over index ranges
// (db/prefix_ranges.h), which must choose the same rows.
std::string PrefixOrderKeys(std::string_view alias);
// The nine entry columns in Entry's order, of `entries` aliased as e.
std::string_view AliasedEntryColumns();
// The normalised headwords of a group from a key on, in byte order, read
// from the (dictionary_group_id, normalized_headword) index alone: one seek,
// then a step per row (arguments: group, first key).
const std::string& HeadwordsFromSql();
// The distinct normalised headwords of a group in no particular order, for
// databases whose index cannot serve HeadwordsFromSql (arguments: group).
const std::string& GroupHeadwordsSql();
// The rows of ExactSql for every normalised headword of a JSON array of
// strings, in no particular order and without a limit (arguments: group, the
// headwords, [source pattern]).
const std::string& ExactOfEachSql(bool filtered);
// Arguments: query, group, [source pattern], candidate count. The ranked
// form orders by bm25 before the LIMIT.
const std::string& MeaningSql(bool filtered, bool fast);
// Arguments: group, source language, target language, normalized headword,
// [source pattern].
const std::string& DuplicatesSql(bool filtered);
// The keys of DuplicatesSql's ORDER BY, over the columns of raw_entries: the
// order in which a shared entry's sources are shown, best first.
std::string_view DuplicatesOrderKeys();

}  // namespace quillix::db
