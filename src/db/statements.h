// The statement texts the store runs. User text only ever goes into the
// positional arguments; `filtered` adds the source-prefix LIKE clause.
#pragma once

#include <string>

namespace quillix::db {

// Arguments: none.
const std::string& GroupsSql();
// Arguments: group, term, [source pattern], limit.
const std::string& ExactSql(bool filtered);
const std::string& PrefixSql(bool filtered);
// The prefix statement over index ranges: its rows are those of PrefixSql,
// read from the ranges of the headwords that start with one of the
// spellings (see PrefixSpellings) and from the stored BLOB headwords.
// `bounded` (for a limit above 0) reads whole only the rows that can make
// the limit; it needs `entries` to be a rowid table. Arguments: group, term,
// [source pattern], limit, the spellings as a JSON array of strings.
const std::string& PrefixRangesSql(bool filtered, bool bounded);
// Arguments: query, group, [source pattern], candidate count. The ranked
// form orders by bm25 before the LIMIT.
const std::string& MeaningSql(bool filtered, bool fast);
// Arguments: group, source language, target language, normalized headword,
// [source pattern].
const std::string& DuplicatesSql(bool filtered);

}  // namespace quillix::db
