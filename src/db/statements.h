// The statement texts the store runs. User text only ever goes into the
// positional arguments; `filtered` adds the source-prefix LIKE clause.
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
// Arguments: group, term, [source pattern], limit.
const std::string& ExactSql(bool filtered);
const std::string& PrefixSql(bool filtered);
// A prefix lookup over index ranges gives the rows of PrefixSql in three
// steps, within one read transaction:
// the rowids of the rows that match group and term, read from the ranges
// of the headwords that start with one of the spellings (PrefixSpellings)
// and from the stored BLOB headwords (arguments: group, term, the
// spellings as a JSON array of strings);
const std::string& PrefixMatchesSql();
// the headword length of each (arguments: the rowids as a JSON array,
// [source pattern]), by which only the rows that can make the limit are
// read whole;
const std::string& PrefixLengthsSql(bool filtered);
// and those rows in PrefixSql's order and limit (arguments: the rowids,
// [source pattern], limit).
const std::string& PrefixRowsSql(bool filtered);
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
