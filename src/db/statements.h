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
// spellings as a JSON array of strings, and whether every headword of the
// ranges matches the term: RangesMatchOnlyTheTerm);
const std::string& PrefixMatchesSql();
// the headword length of each (arguments: the rowids that stand alone as a
// JSON array, the stretches of consecutive rowids as a JSON array of
// [first, last] pairs, [source pattern]), by which only the rows that can
// make the limit are read whole;
const std::string& PrefixLengthsSql(bool filtered);
// and those rows in PrefixSql's order and limit (arguments: the rowids,
// [source pattern], limit).
const std::string& PrefixRowsSql(bool filtered);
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
