#include "lookup/near_misses.h"

#include <algorithm>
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
class Walk {
 public:
  Walk(std::string_view text, const std::vector<edit::Unit>& term, std::int64_t max)
      : text_(text), n_(term.size()), max_(static_cast<std::uint8_t>(max)) {
    for (const edit::Unit& u : term) term_.push_back(u.id);
    // From the last unit back: whether the rest is spelled one way only.
    plain_from_.assign(n_ + 1, kNotPlain);
    plain_from_[n_] = text.size();
    for (std::size_t j = n_; j-- > 0;) {
      const bool jamo = term[j].id >= 0x1100 && term[j].id <= 0x11FF;
      if (term[j].kind != edit::UnitKind::kCodePoint || jamo) break;
      plain_from_[j] = term[j].begin;
    }
    // A row past n + max units is too far everywhere: the walk never needs it.
    rows_.resize((n_ + max + 2) * (n_ + 1));
    mins_.resize(n_ + max + 2);
    for (std::size_t j = 0; j <= n_; ++j) rows_[j] = Cap(j);
    mins_[0] = 0;
  }

  // Reads every headword of `cursor` that can be within reach and adds the
  // near misses (other than `term` itself) to `found`, where
  // add_holders(dbs) appends the databases that hold the current one.
  template <class AddHolders>
  Status Run(const Context& ctx, db::HeadwordCursor& cursor, std::string_view term, Candidates& found,
             NearMissWork& work, AddHolders&& add_holders) {
    units_.clear();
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
  std::uint8_t Cap(std::size_t d) const {
    return static_cast<std::uint8_t>(std::min<std::size_t>(d, max_ + 1));
  }
  std::uint8_t* Row(std::size_t i) { return rows_.data() + i * (n_ + 1); }

  // Makes `key` the current key: its units, and the rows of its units as far
  // as they hold something within reach. True when they all do.
  bool Load(std::string_view key) {
    previous_.swap(units_);
    units_.clear();
    edit::AppendUnits(key, units_);
    const std::size_t shared = std::min({alive_, units_.size(), previous_.size()});
    std::size_t i = 0;
    while (i < shared && units_[i].rank == previous_[i].rank) ++i;
    alive_ = i;
    while (alive_ < units_.size()) {
      ComputeRow(alive_ + 1);
      if (mins_[alive_ + 1] > max_) break;
      ++alive_;
    }
    return alive_ == units_.size();
  }

  // Row i from rows i - 1 and i - 2 and the key's units i - 1 and i - 2.
  void ComputeRow(std::size_t i) {
    const std::uint8_t* up = Row(i - 1);
    const std::uint8_t* up2 = i > 1 ? Row(i - 2) : nullptr;
    std::uint8_t* row = Row(i);
    const char32_t s1 = units_[i - 1].id, s2 = i > 1 ? units_[i - 2].id : 0;
    row[0] = Cap(i);
    std::uint8_t least = row[0];
    for (std::size_t j = 1; j <= n_; ++j) {
      int d = std::min({up[j] + 1, row[j - 1] + 1, up[j - 1] + (s1 != term_[j - 1] ? 1 : 0)});
      if (up2 && j > 1 && s1 == term_[j - 2] && s2 == term_[j - 1]) d = std::min(d, up2[j - 2] + 1);
      row[j] = Cap(static_cast<std::size_t>(d));
      least = std::min(least, row[j]);
    }
    mins_[i] = least;
  }

  // The smallest string above the current key that can be within reach,
  // given that no key that starts with its first alive_ + 1 units can be;
  // nothing when there is none.
  std::optional<std::string> NextTarget(std::string_view key) {
    // The subtree of units_[at] (after units_[0, at)) holds nothing more;
    // try its later siblings, then those of the units before.
    for (std::size_t at = alive_ + 1; at-- > 0;) {
      const std::uint8_t* row = Row(at);
      // An edit to spare: any unit keeps an alignment within reach.
      if (mins_[at] < max_) return edit::AboveAllWith(key, units_, at);
      // None to spare: a key within reach goes on with the rest of the
      // term after an alignment within reach ends, unchanged, or with a
      // transposition that spends the edit the row before had to spare (the
      // unit before this one and the next are term[j - 1] and term[j - 2])
      // and then the rest from term[j]. Where that rest is spelled one way
      // only (no Hangul), the next such key is a known string; elsewhere the
      // next unit is one of the term's (that of a transposition, term[j - 2],
      // among them: this row reaches it one insertion after the row before).
      const std::optional<edit::UnitKind> previous =
          at > 0 ? std::optional(units_[at - 1].kind) : std::nullopt;
      const std::uint32_t after = units_[at].rank;
      std::optional<std::uint32_t> best;
      std::optional<std::string> next;
      const auto offer = [&](std::optional<std::string> whole) {
        if (whole && *whole > key && (!next || *whole < *next)) next = std::move(whole);
      };
      for (std::size_t j = 0; j < n_; ++j) {
        if (row[j] > max_) continue;
        if (plain_from_[j] != kNotPlain) {
          offer(edit::WithText(key, units_, at, text_.substr(plain_from_[j])));
          continue;
        }
        const edit::Placed placed = edit::Place(term_[j], previous);
        for (const auto rank : {placed.rank, placed.jamo_rank})
          if (rank && *rank > after && (!best || *rank < *best)) best = rank;
      }
      for (std::size_t j = 2; at > 0 && j <= n_; ++j) {
        if (plain_from_[j - 2] == kNotPlain || term_[j - 1] != units_[at - 1].id ||
            Row(at - 1)[j - 2] >= max_)
          continue;
        std::string rest(text_.substr(plain_from_[j - 2], plain_from_[j - 1] - plain_from_[j - 2]));
        offer(edit::WithText(key, units_, at, rest.append(text_.substr(plain_from_[j]))));
      }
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
  std::vector<char32_t> term_;
  // The offset in text_ where units j.. begin (j <= n_), when they are all
  // code points outside the conjoining jamo (so that one string has them);
  // else kNotPlain.
  std::vector<std::size_t> plain_from_;
  std::size_t n_;
  std::uint8_t max_;
  std::vector<std::uint8_t> rows_;  // rows 0, 1, ... of n_ + 1 each
  std::vector<std::uint8_t> mins_;  // the least value of each row
  std::vector<edit::Unit> units_, previous_;
  std::size_t alive_ = 0;  // rows 1..alive_ are those of units_ and within reach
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
  if (const GroupHeadwords* keys = index ? index->Find(group) : nullptr) {
    GroupHeadwords::Cursor cursor(*keys);
    walked = walk.Run(ctx, cursor, term, found, counted,
                      [&](std::vector<std::size_t>& dbs) { keys->AppendHolders(cursor.position(), dbs); });
  } else {
    walked = store.WalkHeadwords(ctx, group, [&](std::size_t db, db::HeadwordCursor& cursor) {
      return walk.Run(ctx, cursor, term, found, counted,
                      [db](std::vector<std::size_t>& dbs) { dbs.push_back(db); });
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
