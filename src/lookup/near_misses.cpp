#include "lookup/near_misses.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"
#include "lookup/edit_units.h"

namespace quillix::lookup {

namespace {

// Headwords read between two looks at the context.
constexpr std::size_t kHeadwordsPerCheck = 64;

struct Candidate {
  std::int64_t distance;
  std::vector<std::size_t> dbs;  // the databases that hold it
};
using Candidates = std::unordered_map<std::string, Candidate>;

// Whether head + tail lies above `key` in byte order.
bool JoinedAbove(std::string_view head, std::string_view tail, std::string_view key) {
  const std::size_t n = std::min(head.size(), key.size());
  if (const int c = head.substr(0, n).compare(key.substr(0, n)); c != 0) return c > 0;
  if (n < head.size()) return true;  // the key is shorter than head and begins it
  return tail > key.substr(n);
}

// The headwords within `max` edits of a term, read from sorted headwords by
// skipping what cannot come near it.
//
// Each key is aligned with the term one unit at a time: row i of the
// optimal-string-alignment table holds the distances between the key's
// first i units and each prefix of the term, capped at max + 1. A row
// depends only on the units before it, so keys read in order share the rows
// of their common start. Once a row holds nothing within max, no key that
// starts with those units can come near the term, and the walk seeks to the
// smallest string that still could: past every key with that start while
// the row before has an edit to spare, else straight to the next string
// that goes on as an alignment within reach must (the rest of the term, or
// at least one of its units). Keys read by a scan, where no index serves
// the seeks, are compared one by one the same way.
// The optimal-string-alignment table of a key against the term, one row
// per unit of the key: row i holds the distances between the key's first i
// units and each prefix of the term, capped at max + 1. A row depends only
// on the two before it and the key's units i - 1 and i - 2, so keys that
// share their start share its rows.
class Alignment {
 public:
  Alignment(const std::vector<edit::Unit>& term, std::int64_t max)
      : n_(term.size()), max_(static_cast<std::uint8_t>(max)) {
    for (const edit::Unit& u : term) term_.push_back(u.id);
    // A row past n + max units is too far everywhere: no walk needs it.
    // Cell (i, j) is at least |i - j|: outside the band of width max
    // around the diagonal it is out of reach for every key, and stays as set
    // here.
    const std::size_t rows = n_ + max + 2;
    rows_.resize(rows * (n_ + 1));
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j <= n_; ++j) Row(i)[j] = Cap(i > j ? i - j : j - i);
    mins_.resize(rows);
    mins_[0] = 0;
  }

  std::size_t n() const { return n_; }
  std::uint8_t max() const { return max_; }
  std::size_t rows() const { return mins_.size(); }
  char32_t term(std::size_t j) const { return term_[j]; }
  const std::vector<char32_t>& term() const { return term_; }
  std::uint8_t* Row(std::size_t i) { return rows_.data() + i * (n_ + 1); }
  // The least value of row i.
  std::uint8_t Min(std::size_t i) const { return mins_[i]; }
  // The distance of a key of i units.
  std::uint8_t Distance(std::size_t i) { return Row(i)[n_]; }

  // Row i (0 < i < rows()) from the rows before, where s1 and s2 are the
  // key's units i - 1 and i - 2 (anything when i is 1).
  void ComputeRow(std::size_t i, char32_t s1, char32_t s2) {
    const std::uint8_t* up = Row(i - 1);
    const std::uint8_t* up2 = i > 1 ? Row(i - 2) : nullptr;
    std::uint8_t* row = Row(i);
    std::uint8_t least = row[0];
    const std::size_t first = i > max_ ? i - max_ : 1, last = std::min(n_, i + max_);
    for (std::size_t j = first; j <= last; ++j) {
      int d = std::min({up[j] + 1, row[j - 1] + 1, up[j - 1] + (s1 != term_[j - 1] ? 1 : 0)});
      if (up2 && j > 1 && s1 == term_[j - 2] && s2 == term_[j - 1]) d = std::min(d, up2[j - 2] + 1);
      row[j] = Cap(static_cast<std::size_t>(d));
      least = std::min(least, row[j]);
    }
    mins_[i] = least;
  }

 private:
  std::uint8_t Cap(std::size_t d) const {
    return static_cast<std::uint8_t>(std::min<std::size_t>(d, max_ + 1));
  }

  std::size_t n_;
  std::uint8_t max_;
  std::vector<char32_t> term_;
  std::vector<std::uint8_t> rows_;  // rows 0, 1, ... of n_ + 1 each
  std::vector<std::uint8_t> mins_;  // the least value of each row
};

class Walk {
 public:
  Walk(std::string_view text, const std::vector<edit::Unit>& term, std::int64_t max)
      : text_(text), align_(term, max), n_(term.size()), max_(align_.max()) {
    // From the last unit back: whether the rest is spelled one way only.
    plain_from_.assign(n_ + 1, kNotPlain);
    plain_from_[n_] = text.size();
    for (std::size_t j = n_; j-- > 0;) {
      const bool jamo = term[j].id >= 0x1100 && term[j].id <= 0x11FF;
      if (term[j].kind != edit::UnitKind::kCodePoint || jamo) break;
      plain_from_[j] = term[j].begin;
    }
    for (const std::optional<edit::UnitKind> previous :
         {std::optional<edit::UnitKind>(), std::optional(edit::UnitKind::kCodePoint),
          std::optional(edit::UnitKind::kLead), std::optional(edit::UnitKind::kVowel),
          std::optional(edit::UnitKind::kTail)})
      for (std::size_t j = 0; j < n_; ++j) placed_.push_back(edit::Place(align_.term(j), previous));
  }

  // Reads every headword of `cursor` that can be within reach and adds the
  // near misses (other than `term` itself) to `found`, where
  // add_holders(dbs) appends the databases that hold the current one.
  template <class AddHolders>
  Status Run(const Context& ctx, db::HeadwordCursor& cursor, std::string_view term, Candidates& found,
             NearMissWork& work, AddHolders&& add_holders) {
    units_.clear();
    key_.clear();
    decoded_ = 0;
    alive_ = 0;
    auto more = cursor.Next();
    for (std::size_t read = 0;; ++read) {
      if (!more) return Fail(std::move(more.error()));
      if (!*more) break;
      if (read % kHeadwordsPerCheck == 0)
        if (auto e = ctx.Err()) return Fail(std::move(*e));
      ++work.headwords;
      const std::string_view key = cursor.headword();
      const bool whole = Load(key);
      if (whole && Row(units_.size())[n_] <= max_ && key != term) {
        auto [it, added] = found.try_emplace(std::string(key), Candidate{Row(units_.size())[n_], {}});
        add_holders(it->second.dbs);
      }
      if (whole || !cursor.ordered()) {
        more = cursor.Next();
        continue;
      }
      const auto target = NextTarget(key);
      if (!target) break;
      more = cursor.Seek(*target);
    }
    work.seeks += cursor.seeks();
    return {};
  }

 private:
  std::uint8_t* Row(std::size_t i) { return align_.Row(i); }

  // Makes `key` the current key: its units, and the rows of its units as far
  // as they hold something within reach. True when they all do.
  bool Load(std::string_view key) {
    // The units of the code points the key shares with the key before stay;
    // the rows stay as far as the ranks of the units do.
    const std::size_t same =
        std::mismatch(key.begin(), key.end(), key_.begin(), key_.end()).first - key.begin();
    std::size_t kept = 0;
    while (kept < units_.size() && units_[kept].end <= same) ++kept;
    previous_.assign(units_.begin() + static_cast<std::ptrdiff_t>(kept), units_.end());
    units_.resize(kept);
    decoded_ = kept > 0 ? units_[kept - 1].end : 0;
    key_.assign(key);
    const std::size_t shared = std::min(alive_, kept + previous_.size());
    std::size_t i = std::min(kept, shared);
    while (i < shared && Decoded(i) && units_[i].rank == previous_[i - kept].rank) ++i;
    alive_ = i;
    for (; Decoded(alive_); ++alive_) {
      ComputeRow(alive_ + 1);
      if (align_.Min(alive_ + 1) > max_) return false;
    }
    return true;
  }

  // Whether the current key has unit i, which it decodes if need be: a key
  // is decoded only as far as its rows are needed.
  bool Decoded(std::size_t i) {
    while (units_.size() <= i && decoded_ < key_.size())
      decoded_ = edit::AppendUnitsAt(key_, decoded_, units_);
    return units_.size() > i;
  }

  void ComputeRow(std::size_t i) { align_.ComputeRow(i, units_[i - 1].id, i > 1 ? units_[i - 2].id : 0); }

  // The smallest string above the current key that can be within reach,
  // given that no key that starts with its first alive_ + 1 units can be;
  // nothing when there is none.
  std::optional<std::string> NextTarget(std::string_view key) {
    // The subtree of units_[at] (after units_[0, at)) holds nothing more;
    // try its later siblings, then those of the units before.
    for (std::size_t at = alive_ + 1; at-- > 0;) {
      const std::uint8_t* row = Row(at);
      // An edit to spare: any unit keeps an alignment within reach.
      if (align_.Min(at) < max_) return edit::AboveAllWith(key, units_, at);
      // None to spare: a key within reach goes on with the rest of the
      // term after an alignment within reach ends, unchanged, or with a
      // transposition that spends the edit the row before had to spare (the
      // unit before this one and the next are term[j - 1] and term[j - 2])
      // and then the rest from term[j]. Where that rest is spelled one way
      // only (no Hangul), the next such key is a known string; elsewhere the
      // next unit is one of the term's (that of a transposition, term[j - 2],
      // among them: this row reaches it one insertion after the row before).
      // The places of the term's units after the unit before this one.
      const edit::Placed* placed =
          placed_.data() + (at > 0 ? 1 + static_cast<std::size_t>(units_[at - 1].kind) : 0) * n_;
      const std::uint32_t after = units_[at].rank;
      std::optional<std::uint32_t> best;
      std::optional<std::string> next;
      const auto offer = [&](std::optional<std::string> whole) {
        if (whole && *whole > key && (!next || *whole < *next)) next = std::move(whole);
      };
      // The rests share what the first `at` units spell: the least rest
      // that makes a string above the key makes the least such string.
      std::optional<std::optional<std::string>> spelled;
      std::optional<std::string_view> least_rest;
      for (std::size_t j = at > max_ ? at - max_ : 0; j < n_ && j <= at + max_; ++j) {
        if (row[j] > max_) continue;
        if (plain_from_[j] != kNotPlain) {
          if (!spelled) spelled = edit::WithText(key, units_, at, {});
          const std::string_view rest = text_.substr(plain_from_[j]);
          if (*spelled && JoinedAbove(**spelled, rest, key) && (!least_rest || rest < *least_rest))
            least_rest = rest;
          continue;
        }
        for (const auto rank : {placed[j].rank, placed[j].jamo_rank})
          if (rank && *rank > after && (!best || *rank < *best)) best = rank;
      }
      for (std::size_t j = 2; at > 0 && j <= n_; ++j) {
        if (plain_from_[j - 2] == kNotPlain || align_.term(j - 1) != units_[at - 1].id ||
            Row(at - 1)[j - 2] >= max_)
          continue;
        std::string rest(text_.substr(plain_from_[j - 2], plain_from_[j - 1] - plain_from_[j - 2]));
        offer(edit::WithText(key, units_, at, rest.append(text_.substr(plain_from_[j]))));
      }
      if (least_rest) offer(std::string(**spelled).append(*least_rest));
      if (best) {
        std::string lowest = edit::LowestWith(key, units_, at, *best);
        if (!next || lowest < *next) next = std::move(lowest);
      }
      if (next) return next;
    }
    return std::nullopt;
  }

  static constexpr std::size_t kNotPlain = std::string_view::npos;

  std::string_view text_;
  Alignment align_;
  // The offset in text_ where units j.. begin (j <= n_), when they are all
  // code points outside the conjoining jamo (so that one string has them);
  // else kNotPlain.
  std::vector<std::size_t> plain_from_;
  std::size_t n_;
  std::uint8_t max_;
  std::string key_;                   // the current key
  std::vector<edit::Unit> units_;     // its units, as far as decoded
  std::size_t decoded_ = 0;           // the bytes of key_ decoded into units_
  std::vector<edit::Unit> previous_;  // those of the key before, past the ones it shares
  std::size_t alive_ = 0;             // rows 1..alive_ are those of units_ and within reach
  // Place(term_[j], kind of the unit before) at [k * n_ + j], where k is 0 at
  // the start and 1 + the kind after a unit.
  std::vector<edit::Placed> placed_;
};

// The keys within max edits of the term, walked down their UnitTrie: each
// edge adds the row of its unit to the alignment of the units above it. A
// row with nothing within reach ends the descent; below a row with no edit
// to spare, only the edges of a unit that keeps an alignment within reach
// are followed (the term's unit that goes on from a cell at the limit, or
// the first of a transposition that spends the edit the row before had to
// spare). A leaf's key is aligned on from its bytes; the keys that are not
// valid UTF-8 are compared one by one.
class TrieWalk {
 public:
  TrieWalk(const UnitTrie& trie, const std::vector<edit::Unit>& term, std::int64_t max)
      : trie_(trie),
        align_(term, max),
        max_(align_.max()),
        width_(2 * (2 * static_cast<std::size_t>(max) + 1)),
        path_(align_.rows()),
        allowed_(align_.rows() * width_) {}

  // Calls found(key index, distance) for every key within reach, where
  // key(i) is the text of key i.
  template <class Key, class Found>
  Status Run(const Context& ctx, std::string_view term, Key&& key, Found&& found) {
    ctx_ = &ctx;
    Descend(0, 0, key, found);
    for (const std::uint32_t k : trie_.odd()) {
      if (!status_) break;
      const std::int64_t d = EditDistance(term, key(k));
      if (d <= max_) found(k, static_cast<std::uint8_t>(d));
    }
    return std::move(status_);
  }

  std::size_t visited() const { return visited_; }

 private:
  // Rows 0..depth are those of the path to `node`.
  template <class Key, class Found>
  void Descend(std::uint32_t node, std::size_t depth, Key& key, Found& found) {
    if (++visited_ % kHeadwordsPerCheck == 0)
      if (auto e = ctx_->Err()) {
        status_ = Fail(std::move(*e));
        return;
      }
    if (const std::uint32_t k = trie_.terminal(node); k != UnitTrie::kNone && align_.Distance(depth) <= max_)
      found(k, align_.Distance(depth));
    if (depth + 1 >= align_.rows()) return;
    const char32_t* allowed = allowed_.data() + depth * width_;
    std::size_t allowed_count = 0;
    const bool tight = align_.Min(depth) >= max_;
    if (tight) allowed_count = Allowed(depth);
    const std::uint32_t end = trie_.first_edge(node + 1);
    for (std::uint32_t e = trie_.first_edge(node); e < end; ++e) {
      const char32_t id = trie_.edge_unit(e);
      if (tight && std::find(allowed, allowed + allowed_count, id) == allowed + allowed_count) continue;
      path_[depth] = id;
      align_.ComputeRow(depth + 1, id, depth > 0 ? path_[depth - 1] : 0);
      if (align_.Min(depth + 1) > max_) continue;
      const std::uint32_t target = trie_.edge_target(e);
      if (target & UnitTrie::kLeaf)
        Leaf(target & ~UnitTrie::kLeaf, depth + 1, key, found);
      else
        Descend(target, depth + 1, key, found);
      if (!status_) return;
    }
  }

  // The units that can follow the path of `depth` units, whose row has no
  // edit to spare, into allowed_ at that depth; returns how many.
  std::size_t Allowed(std::size_t depth) {
    char32_t* out = allowed_.data() + depth * width_;
    std::size_t count = 0;
    const std::size_t n = align_.n();
    const std::size_t lo = depth > max_ ? depth - max_ : 0, hi = std::min(n, depth + max_ + 1);
    const std::uint8_t* row = align_.Row(depth);
    for (std::size_t j = lo; j < hi; ++j)
      if (row[j] <= max_) out[count++] = align_.term(j);
    if (depth > 0) {
      const std::uint8_t* up = align_.Row(depth - 1);
      const std::size_t up_lo = depth - 1 > max_ ? depth - 1 - max_ : 0;
      for (std::size_t j = up_lo + 2; j <= n && j - 2 <= depth - 1 + max_; ++j)
        if (up[j - 2] < max_ && align_.term(j - 1) == path_[depth - 1]) out[count++] = align_.term(j - 2);
    }
    return count;
  }

  // The key of a leaf reached at `depth` units, aligned on.
  template <class Key, class Found>
  void Leaf(std::uint32_t k, std::size_t depth, Key& key, Found& found) {
    ++visited_;
    units_.clear();
    edit::AppendUnits(key(k), units_);
    for (std::size_t i = depth + 1; i <= units_.size(); ++i) {
      if (i >= align_.rows()) return;
      align_.ComputeRow(i, units_[i - 1].id, units_[i - 2].id);
      if (align_.Min(i) > max_) return;
    }
    if (align_.Distance(units_.size()) <= max_) found(k, align_.Distance(units_.size()));
  }

  const UnitTrie& trie_;
  Alignment align_;
  std::uint8_t max_;
  std::size_t width_;              // of allowed_ at each depth
  std::vector<char32_t> path_;     // the units of the path walked down
  std::vector<char32_t> allowed_;  // per depth, Allowed's units
  std::vector<edit::Unit> units_;  // those of a leaf's key
  const Context* ctx_ = nullptr;
  Status status_;
  std::size_t visited_ = 0;
};

// Closest first, then more sources, then the shorter headword; the
// normalised headwords (distinct) decide the rest.
bool Before(const Suggestion& a, const Suggestion& b) {
  if (a.distance != b.distance) return a.distance < b.distance;
  if (a.overlap_count != b.overlap_count) return a.overlap_count > b.overlap_count;
  if (a.headword.size() != b.headword.size()) return a.headword.size() < b.headword.size();
  return a.normalized_headword < b.normalized_headword;
}

}  // namespace

Result<std::vector<Suggestion>> NearMisses(const Context& ctx, const db::Store& store, std::string_view group,
                                           std::string_view normalized_term, std::int64_t limit,
                                           std::string_view source_prefix, const HeadwordIndex* index,
                                           NearMissWork* work) {
  const std::string_view term = utf8::TrimSpace(normalized_term);
  std::vector<Suggestion> out;
  if (limit <= 0 || term.size() > kMaxNearMissTermBytes || utf8::ValidPrefix(term, 0) != term.size())
    return out;
  std::vector<edit::Unit> units;
  edit::AppendUnits(term, units);
  if (units.empty()) return out;
  const std::int64_t max = MaxEdits(term);

  Walk walk(term, units, max);
  Candidates found;
  NearMissWork counted;
  Status walked;
  // The keys in memory serve the databases unchanged since they were read;
  // the others are walked in their files.
  const std::shared_ptr<const GroupHeadwords> keys = index ? index->Find(group) : nullptr;
  std::vector<std::size_t> in_files;
  for (std::size_t db = 0; db < store.size(); ++db)
    if (!keys || !index->Current(*keys, db)) in_files.push_back(db);
  const auto walk_file = [&](std::size_t db, db::HeadwordCursor& cursor) {
    return walk.Run(ctx, cursor, term, found, counted,
                    [db](std::vector<std::size_t>& dbs) { dbs.push_back(db); });
  };
  if (in_files.size() == store.size()) {
    walked = store.WalkHeadwords(ctx, group, walk_file);
  } else {
    // The databases of key i served by the keys in memory.
    const auto add_holders = [&](std::size_t i, std::vector<std::size_t>& dbs) {
      const std::size_t from = dbs.size();
      keys->AppendHolders(i, dbs);
      if (!in_files.empty())
        dbs.erase(std::remove_if(dbs.begin() + static_cast<std::ptrdiff_t>(from), dbs.end(),
                                 [&](std::size_t db) {
                                   return std::binary_search(in_files.begin(), in_files.end(), db);
                                 }),
                  dbs.end());
    };
    if (const UnitTrie* trie = keys->trie()) {
      TrieWalk down(*trie, units, max);
      walked = down.Run(
          ctx, term, [&](std::uint32_t i) { return keys->key(i); },
          [&](std::uint32_t i, std::uint8_t distance) {
            const std::string_view key = keys->key(i);
            if (key == term) return;
            auto [it, added] = found.try_emplace(std::string(key), Candidate{distance, {}});
            add_holders(i, it->second.dbs);
          });
      counted.headwords += down.visited();
    } else {
      GroupHeadwords::Cursor cursor(*keys);
      walked = walk.Run(ctx, cursor, term, found, counted,
                        [&](std::vector<std::size_t>& dbs) { add_holders(cursor.position(), dbs); });
    }
    for (std::size_t i = 0; walked && i < in_files.size(); ++i)
      walked = store.WalkHeadwordsOf(ctx, group, in_files[i], [&](db::HeadwordCursor& cursor) {
        return walk_file(in_files[i], cursor);
      });
  }
  if (work) {
    work->headwords += counted.headwords;
    work->seeks += counted.seeks;
  }
  if (!walked) return Fail(std::move(walked.error()));

  // The best entries of the closest headwords first, until the limit is
  // reached: farther ones could not make the list.
  const auto wanted = static_cast<std::uint64_t>(limit);
  std::vector<std::vector<std::string>> by_db(store.size());
  for (std::int64_t distance = 0; distance <= max && out.size() < wanted; ++distance) {
    bool any = false;
    for (auto& keys : by_db) keys.clear();
    for (const auto& [key, candidate] : found) {
      if (candidate.distance != distance) continue;
      any = true;
      for (const std::size_t db : candidate.dbs) by_db[db].push_back(key);
    }
    if (!any) continue;
    auto entries = store.FirstExactEntries(ctx, group, by_db, source_prefix);
    if (!entries) return Fail(std::move(entries.error()));
    for (db::Entry& e : *entries)
      out.push_back({std::move(e.headword), std::move(e.normalized_headword), distance, e.overlap_count});
  }
  std::sort(out.begin(), out.end(), Before);
  if (out.size() > wanted) out.resize(wanted);
  return out;
}

Result<std::vector<Suggestion>> NearMisses(const Context& ctx, const db::Store& store, std::string_view group,
                                           std::string_view normalized_term, std::int64_t limit,
                                           std::string_view source_prefix) {
  return NearMisses(ctx, store, group, normalized_term, limit, source_prefix, nullptr, nullptr);
}

}  // namespace quillix::lookup
