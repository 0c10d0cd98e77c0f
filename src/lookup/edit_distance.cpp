// EditDistance and MaxEdits of suggest.h.
#include <algorithm>
#include <vector>

#include "lookup/edit_units.h"
#include "lookup/suggest.h"

namespace quillix::lookup {

namespace {

// Reduces the text to what distances compare, the unit ids; ranks and byte ranges play no part.
std::vector<char32_t> Ids(std::string_view s) {
  std::vector<edit::Unit> units;
  edit::AppendUnits(s, units);
  std::vector<char32_t> ids;
  ids.reserve(units.size());
  for (const edit::Unit& u : units) ids.push_back(u.id);
  return ids;
}

}  // namespace

std::int64_t EditDistance(std::string_view a, std::string_view b) {
  const std::vector<char32_t> s = Ids(a), t = Ids(b);
  const std::size_t n = t.size();
  // Rows i - 2, i - 1 and i of the table of distances between s[0, i) and t[0, j).
  std::vector<std::int64_t> before(n + 1), previous(n + 1), row(n + 1);
  for (std::size_t j = 0; j <= n; ++j) row[j] = static_cast<std::int64_t>(j);
  for (std::size_t i = 1; i <= s.size(); ++i) {
    // The two swaps move rows i - 1 and i - 2 into place without copying; `row` then holds stale
    // values, each overwritten below.
    before.swap(previous);
    previous.swap(row);
    row[0] = static_cast<std::int64_t>(i);
    for (std::size_t j = 1; j <= n; ++j) {
      std::int64_t d = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (s[i - 1] != t[j - 1])});
      // Two neighbouring units in swapped order cost one edit: "ab" to "ba" gives before[0] + 1 =
      // 1, not 2.
      if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1]) d = std::min(d, before[j - 2] + 1);
      row[j] = d;
    }
  }
  return row[n];
}

std::int64_t MaxEdits(std::string_view normalized_term) {
  // The length is counted in units, not syllables: 사전 has five (2 + 3), so it allows one edit.
  std::vector<edit::Unit> units;
  edit::AppendUnits(normalized_term, units);
  return units.size() < 6 ? 1 : 2;
}

}  // namespace quillix::lookup
