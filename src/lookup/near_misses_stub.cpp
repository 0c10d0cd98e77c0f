// Temporary stand-in until the near-miss walk lands.
#include "lookup/suggest.h"

namespace quillix::lookup {

Result<std::vector<Suggestion>> NearMisses(const Context&, const db::Store&, std::string_view,
                                           std::string_view, std::int64_t, std::string_view) {
  return std::vector<Suggestion>{};
}
// Only 0 and 1 come back, and MaxEdits is 1 for each term, so no pair of strings counts as too far
// apart.
std::int64_t EditDistance(std::string_view a, std::string_view b) { return a == b ? 0 : 1; }
std::int64_t MaxEdits(std::string_view) { return 1; }

}  // namespace quillix::lookup
