#include "lookup/unit_trie.h"

#include <algorithm>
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

std::size_t UnitTrie::bytes() const { return sizeof(*this) + Held(nodes_) + Held(edges_) + Held(odd_); }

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
  // The nodes still to number: their keys, and the edge that leads to them.
  struct Pending {
    std::uint32_t lo, hi, edge;
  };
  std::vector<Pending> pending{{0, static_cast<std::uint32_t>(order.size()), kNone}};
  const auto within = [&] { return trie->bytes() + Held(order) + Held(at) + Held(pending) <= max_bytes; };
  std::vector<edit::Unit> units;
  // A node's keys all share their first units; each edge takes the keys
  // whose next unit is one value (a run, the keys being in order), those of
  // one key ending in a leaf. Its children are numbered next, the first one
  // first.
  while (!pending.empty()) {
    if (trie->nodes_.size() % 4096 == 0 && !within()) return nullptr;
    const Pending node = pending.back();
    pending.pop_back();
    if (node.edge != kNone) trie->edges_[node.edge].target = static_cast<std::uint32_t>(trie->nodes_.size());
    trie->nodes_.push_back({static_cast<std::uint32_t>(trie->edges_.size()), kNone});
    const std::size_t children = pending.size();
    std::uint32_t run = node.lo, run_rank = 0;
    char32_t run_id = 0;
    const auto close_run = [&](std::uint32_t end) {
      if (run == end) return;
      const auto edge = static_cast<std::uint32_t>(trie->edges_.size());
      if (end - run == 1) {
        trie->edges_.push_back({run_id, kLeaf | order[run]});
      } else {
        trie->edges_.push_back({run_id, kNone});
        pending.push_back({run, end, edge});
      }
    };
    for (std::uint32_t i = node.lo; i < node.hi; ++i) {
      const std::uint32_t k = order[i];
      const std::string_view key = keys.key(k);
      Place& p = at[k];
      if (p.byte == key.size()) {
        // Ended here: keys of the same units are not valid UTF-8 both, so
        // a second one stays odd to be safe.
        close_run(i);
        run = i + 1;
        std::uint32_t& terminal = trie->nodes_.back().terminal;
        (terminal == kNone ? terminal : trie->odd_.emplace_back()) = k;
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
    close_run(node.hi);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(children), pending.end());
  }
  trie->nodes_.push_back({static_cast<std::uint32_t>(trie->edges_.size()), kNone});
  if (!within()) return nullptr;
  trie->nodes_.shrink_to_fit();
  trie->edges_.shrink_to_fit();
  trie->odd_.shrink_to_fit();
  return trie;
}

}  // namespace quillix::lookup
