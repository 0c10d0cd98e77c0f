#include "lookup/unit_trie.h"

#include <utility>

#include "base/utf8.h"
#include "lookup/edit_units.h"
#include "lookup/headword_index.h"

namespace quillix::lookup {

namespace {

template <class T>
std::size_t Held(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

// Where each key is read up to: the byte of the code point of its next unit
// and that unit's place among the code point's units.
struct Place {
  std::uint32_t byte;
  std::uint8_t unit;
};

}  // namespace

std::size_t UnitTrie::bytes() const {
  return sizeof(*this) + Held(first_edge_) + Held(terminal_) + Held(edge_unit_) + Held(edge_target_) +
         Held(odd_);
}

std::unique_ptr<UnitTrie> UnitTrie::Build(const PackedKeys& keys, std::size_t max_bytes) {
  auto trie = std::make_unique<UnitTrie>();
  // The keys of each node, as a range of `order` (the valid keys in order).
  std::vector<std::uint32_t> order;
  order.reserve(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string_view key = keys.key(k);
    (utf8::ValidPrefix(key, 0) == key.size() ? order : trie->odd_).push_back(static_cast<std::uint32_t>(k));
  }
  std::vector<Place> at(keys.size(), Place{0, 0});
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  ranges.emplace_back(0, static_cast<std::uint32_t>(order.size()));
  const auto within = [&] { return trie->bytes() + Held(order) + Held(at) + Held(ranges) <= max_bytes; };
  std::vector<edit::Unit> units;
  // Node k's keys all share their first units; each edge takes the keys
  // whose next unit is one value (a run, the keys being in order), those of
  // one key ending in a leaf.
  for (std::size_t node = 0; node < ranges.size(); ++node) {
    if (node % 4096 == 0 && !within()) return nullptr;
    trie->first_edge_.push_back(static_cast<std::uint32_t>(trie->edge_unit_.size()));
    trie->terminal_.push_back(kNone);
    const auto [lo, hi] = ranges[node];
    std::uint32_t run = lo, run_rank = 0;
    char32_t run_id = 0;
    const auto close_run = [&](std::uint32_t end) {
      if (run == end) return;
      trie->edge_unit_.push_back(run_id);
      if (end - run == 1) {
        trie->edge_target_.push_back(kLeaf | order[run]);
      } else {
        trie->edge_target_.push_back(static_cast<std::uint32_t>(ranges.size()));
        ranges.emplace_back(run, end);
      }
    };
    for (std::uint32_t i = lo; i < hi; ++i) {
      const std::uint32_t k = order[i];
      const std::string_view key = keys.key(k);
      Place& p = at[k];
      if (p.byte == key.size()) {
        // Ended here: keys of the same units are not valid UTF-8 both, so
        // a second one stays odd to be safe.
        close_run(i);
        run = i + 1;
        (trie->terminal_.back() == kNone ? trie->terminal_.back() : trie->odd_.emplace_back()) = k;
        continue;
      }
      units.clear();
      const std::size_t next = edit::AppendUnitsAt(key, p.byte, units);
      const edit::Unit& u = units[p.unit];
      if (i == run) {
        run_rank = u.rank;
        run_id = u.id;
      } else if (u.rank != run_rank) {
        close_run(i);
        run = i;
        run_rank = u.rank;
        run_id = u.id;
      }
      if (p.unit + 1u < units.size()) {
        ++p.unit;
      } else {
        p = {static_cast<std::uint32_t>(next), 0};
      }
    }
    close_run(hi);
  }
  trie->first_edge_.push_back(static_cast<std::uint32_t>(trie->edge_unit_.size()));
  if (!within()) return nullptr;
  trie->first_edge_.shrink_to_fit();
  trie->terminal_.shrink_to_fit();
  trie->edge_unit_.shrink_to_fit();
  trie->edge_target_.shrink_to_fit();
  trie->odd_.shrink_to_fit();
  return trie;
}

}  // namespace quillix::lookup
