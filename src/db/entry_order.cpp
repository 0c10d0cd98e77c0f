/*
 * Selects the best entries from a stream of rows with a bounded heap. Both forms of Offer reduce
 * an entry to its sort keys, ask Place for a slot and fill it themselves. Once the limit is
 * reached, the heap's top is the worst kept entry, which a better newcomer replaces. Take sorts
 * what was kept and leaves the object empty.
 */
#include "db/entry_order.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

namespace quillix::db {

namespace {

constexpr int kHeadwordColumn = 4;
constexpr int kDefinitionColumn = 5;
constexpr int kOverlapColumn = 8;

// Indexed by result column, so this order must match the statement's select list; the overlap
// count follows as column 8.
constexpr std::array<std::string Entry::*, 8> kTextColumns = {
    &Entry::group,    &Entry::source_language, &Entry::target_language, &Entry::normalized_headword,
    &Entry::headword, &Entry::definition,      &Entry::source_dict,     &Entry::license_tag,
};

std::int64_t AtLeast(std::int64_t limit, std::int64_t factor, std::int64_t minimum) {
  if (limit <= 0) return minimum;
  // Tested by division, because the product itself could overflow, which is undefined for signed
  // integers.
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

bool BestEntries::Better(const Keys& a, const Keys& b) const {
  if (order_ == EntryOrder::kHeadwordLength) {
    if (a.headword_len != b.headword_len) return a.headword_len < b.headword_len;
    if (a.replacements != b.replacements) return a.replacements < b.replacements;
    return a.overlap > b.overlap;
  }
  if (a.replacements != b.replacements) return a.replacements < b.replacements;
  if (a.overlap != b.overlap) return a.overlap > b.overlap;
  return a.definition_len > b.definition_len;
}

Status BestEntries::Offer(const sqlite::Statement& row, int db_index) {
  std::array<std::string_view, kTextColumns.size()> text;
  for (std::size_t c = 0; c < text.size(); ++c) {
    auto value = row.Text(static_cast<int>(c));
    if (!value) return Fail(std::move(value.error()));
    text[c] = *value;
  }
  auto overlap = row.Int64(kOverlapColumn);
  if (!overlap) return Fail(std::move(overlap.error()));
  const std::string_view definition = text[kDefinitionColumn];
  const auto slot =
      Place({CountReplacementChars(definition), text[kHeadwordColumn].size(), definition.size(), *overlap});
  if (!slot) return {};
  // Assigning into the place of a dropped entry reuses its buffers.
  Entry& e = entries_[*slot];
  for (std::size_t c = 0; c < text.size(); ++c) (e.*kTextColumns[c]).assign(text[c]);
  e.overlap_count = *overlap;
  e.db_index = db_index;
  return {};
}

void BestEntries::Offer(Entry entry) {
  const auto slot = Place({CountReplacementChars(entry.definition), entry.headword.size(),
                           entry.definition.size(), entry.overlap_count});
  if (slot) entries_[*slot] = std::move(entry);
}

std::optional<std::size_t> BestEntries::Place(const Keys& keys) {
  // With Better as the heap's less-than, the greatest element is the worst entry, so front() is
  // the one to drop.
  const auto worse = [this](std::size_t a, std::size_t b) { return Better(keys_[a], keys_[b]); };
  if (!Full()) {
    const std::size_t slot = entries_.size();
    entries_.emplace_back();
    keys_.push_back(keys);
    heap_.push_back(slot);
    // The heap is built once, when the last free slot fills; until then nothing is dropped. The
    // new keys must already be in keys_, since the comparison reads them.
    if (Full()) std::make_heap(heap_.begin(), heap_.end(), worse);
    return slot;
  }
  if (!Better(keys, keys_[heap_.front()])) return std::nullopt;
  // pop_heap compares through keys_, so it must run before the slot's keys are overwritten. It
  // moves the worst index to the back, where push_heap expects the new element.
  std::pop_heap(heap_.begin(), heap_.end(), worse);
  const std::size_t slot = heap_.back();
  keys_[slot] = keys;
  std::push_heap(heap_.begin(), heap_.end(), worse);
  return slot;
}

std::vector<Entry> BestEntries::Take() {
  std::vector<std::size_t> order(entries_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return Better(keys_[a], keys_[b]); });
  std::vector<Entry> out;
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(std::move(entries_[i]));
  entries_.clear();
  keys_.clear();
  heap_.clear();
  return out;
}

// In ranked mode a limit of 10 gives 120, raised to 300, while 50 gives 600.
std::int64_t MeaningCandidates(std::int64_t limit, bool fast) {
  return fast ? AtLeast(limit, 5, 100) : AtLeast(limit, 12, 300);
}

}  // namespace quillix::db
