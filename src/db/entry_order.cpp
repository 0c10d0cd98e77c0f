#include "db/entry_order.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quillix::db {

namespace {

// The keys of one entry, computed once instead of in every comparison.
struct Keys {
  std::size_t replacements;
  std::size_t headword_len;
  std::size_t definition_len;
  std::int64_t overlap;
  std::size_t index;
};

bool BetterDefinition(const Keys& a, const Keys& b) {
  if (a.replacements != b.replacements) return a.replacements < b.replacements;
  if (a.overlap != b.overlap) return a.overlap > b.overlap;
  return a.definition_len > b.definition_len;
}

bool ShorterHeadword(const Keys& a, const Keys& b) {
  if (a.headword_len != b.headword_len) return a.headword_len < b.headword_len;
  if (a.replacements != b.replacements) return a.replacements < b.replacements;
  return a.overlap > b.overlap;
}

template <class Less>
void OrderAndCut(std::vector<Entry>& entries, std::int64_t limit, Less less) {
  std::vector<Keys> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    keys.push_back(
        {CountReplacementChars(e.definition), e.headword.size(), e.definition.size(), e.overlap_count, i});
  }
  std::size_t keep = keys.size();
  if (limit > 0 && static_cast<std::uint64_t>(limit) < keep) {
    keep = static_cast<std::size_t>(limit);
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keep), keys.end(), less);
  } else {
    std::sort(keys.begin(), keys.end(), less);
  }
  std::vector<Entry> out;
  out.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) out.push_back(std::move(entries[keys[i].index]));
  entries = std::move(out);
}

std::int64_t AtLeast(std::int64_t limit, std::int64_t factor, std::int64_t minimum) {
  if (limit <= 0) return minimum;
  if (limit > std::numeric_limits<std::int64_t>::max() / factor)
    return std::numeric_limits<std::int64_t>::max();
  return std::max(limit * factor, minimum);
}

}  // namespace

std::size_t CountReplacementChars(std::string_view s) {
  constexpr std::string_view kFffd = "\xEF\xBF\xBD";
  std::size_t n = 0;
  for (auto pos = s.find(kFffd); pos != std::string_view::npos; pos = s.find(kFffd, pos + kFffd.size())) ++n;
  return n;
}

void OrderByDefinitionQuality(std::vector<Entry>& entries, std::int64_t limit) {
  OrderAndCut(entries, limit, BetterDefinition);
}

void OrderByHeadwordLength(std::vector<Entry>& entries, std::int64_t limit) {
  OrderAndCut(entries, limit, ShorterHeadword);
}

std::int64_t MeaningCandidates(std::int64_t limit, bool fast) {
  return fast ? AtLeast(limit, 5, 100) : AtLeast(limit, 12, 300);
}

}  // namespace quillix::db
