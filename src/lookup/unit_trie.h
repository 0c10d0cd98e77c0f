// The sorted keys of a group as a trie over their edit units (edit_units.h),
// for a near-miss walk that descends from a shared start to the units that
// can follow it without searching the keys: every node's edges lie side by
// side, each with the unit it adds and the node or key it leads to. A run
// of units only one key has is no chain of nodes: the edge leads to the key,
// whose bytes hold the rest.
//
// Invariants: node 0 is the root; the nodes are numbered depth first (a
// subtree's nodes and edges lie together), and the edges of node k are
// [first_edge(k), first_edge(k + 1)); an edge's
// target is a node, or kLeaf | the index of a key; a key ends at a node
// (terminal) or at a leaf. Keys that are not valid UTF-8 (their units do not
// tell the bytes) are in none of them but in odd(), to be compared one by
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillix::lookup {

struct PackedKeys;  // headword_index.h

class UnitTrie {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::uint32_t kLeaf = 0x80000000;

  // The trie of `keys` (sorted, distinct, fewer than 2^31), or null when it
  // would take more than `max_bytes`, the memory of the build included.
  static std::unique_ptr<UnitTrie> Build(const PackedKeys& keys, std::size_t max_bytes);

  std::uint32_t first_edge(std::uint32_t node) const { return nodes_[node].first_edge; }
  // The key that ends at `node`, or kNone.
  std::uint32_t terminal(std::uint32_t node) const { return nodes_[node].terminal; }
  char32_t edge_unit(std::uint32_t edge) const { return edges_[edge].unit; }  // a unit id
  std::uint32_t edge_target(std::uint32_t edge) const { return edges_[edge].target; }
  std::span<const std::uint32_t> odd() const { return odd_; }

  std::size_t nodes() const { return nodes_.size() - 1; }
  std::size_t bytes() const;

 private:
  struct Node {
    std::uint32_t first_edge, terminal;
  };
  struct Edge {
    char32_t unit;
    std::uint32_t target;
  };
  std::vector<Node> nodes_;  // and one past the last, for its first edge
  std::vector<Edge> edges_;
  std::vector<std::uint32_t> odd_;
};

}  // namespace quillix::lookup
