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
// the rowids and normalized headword lengths of the rows that match group
// and term, read from the range of the headwords that start with one
// spelling (PrefixSpellings), run once per spelling, and from the stored
// BLOB headwords (arguments: group, the spelling, the spelling followed by
// byte 0xFF (which no UTF-8 text holds), whether every headword of the
// range matches the term (RangesMatchOnlyTheTerm), the term, whether to
// read the BLOB headwords: on the first run only);
const std::string& PrefixMatchesSql();
// then the rows, whole, in PrefixSql's order and limit, of those matches
// whose headword length lies in a window (PrefixRowsSql), and where that
// may leave out rows the limit can choose, first the headword length of
// each (PrefixLengthsSql), by which only the rows that can make the limit
// are read whole. Both read the rows by rowid or, for a `stretch` of
// consecutive rowids, in one pass over the table. Arguments: the rowids as
// a JSON array, or the first and the last rowid of the stretch; the window:
// a length above which and one up to which the headword length lies (NULL
// lengths count when the first is negative); [source pattern]; and for the
// rows, the limit.
const std::string& PrefixLengthsSql(bool stretch, bool filtered);
const std::string& PrefixRowsSql(bool stretch, bool filtered);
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
