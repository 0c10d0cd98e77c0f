/*
 * Finds headwords that begin with a term still being typed, where the last Hangul syllable may yet
 * change. The term becomes a few patterns, each a list of places that hold the code points allowed
 * there. Each pattern is walked through the sorted keys of each database, seeking past stretches
 * that cannot match, and the shortest keys are pooled. The entries of those keys are then looked
 * up and ranked. The seeks depend on two orders: the spans of a place ascend, and UTF-8 bytes sort
 * as their code points do.
 */
#include "lookup/typed_prefix.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "base/utf8.h"
#include "db/entry_order.h"
#include "lookup/hangul.h"

namespace quillix::lookup {

namespace {

// Cursor moves per walk of one database, and between two looks at the context.
constexpr std::size_t kMaxSteps = std::size_t{1} << 16;
constexpr std::size_t kStepsPerCheck = 64;
// Headwords shown when the lookup has no limit.
constexpr std::int64_t kUnboundedWant = 100;

CodePlace Point(char32_t cp) { return {{cp, cp}}; }
// Every syllable of a lead.
CodeSpan LeadSpan(int lead) {
  // Unicode orders syllables by lead, then vowel, then tail, so those of one lead are contiguous:
  // ㄱ runs from 가 to 깋, 21 vowels by 28 tails or 588 code points.
  return {hangul::Join(lead, 0, 0), hangul::Join(lead, hangul::kVowels - 1, 27)};
}
// Every syllable of a lead and vowel.
CodeSpan VowelSpan(int lead, int vowel) {
  return {hangul::Join(lead, vowel, 0), hangul::Join(lead, vowel, 27)};
}

// Sorts the spans and joins those that overlap or touch: 1 to 3 and 4 to 6 become 1 to 6.
// ShortestMatches needs the ascending order, since it takes the first span as the lowest and the
// first one above a character as the nearest.
void Normalize(CodePlace& place) {
  std::sort(place.begin(), place.end(), [](const CodeSpan& a, const CodeSpan& b) { return a.lo < b.lo; });
  CodePlace merged;
  for (const CodeSpan& s : place) {
    if (!merged.empty() && s.lo <= merged.back().hi + 1) {
      merged.back().hi = std::max(merged.back().hi, s.hi);
    } else {
      merged.push_back(s);
    }
  }
  place = std::move(merged);
}

// The smallest string above every string that begins with `prefix`, or
// nothing when there is none.
std::optional<std::string> Above(std::string_view prefix) {
  // A byte of 0xFF cannot be raised, so it is dropped and the one before it raised: "ab" gives
  // "ac". The result need not be valid UTF-8, as it serves only as a place to seek to.
  std::string s(prefix);
  while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
  if (s.empty()) return std::nullopt;
  s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
  return s;
}

// The keys kept: fewest code points, then byte order.
class Shortest {
 public:
  // `want` must be at least 1 before bound() or Offer() is called: with 0 the empty list counts as
  // full, and there is no last key to read.
  explicit Shortest(std::size_t want) : want_(want) {}
  bool full() const { return kept_.size() >= want_; }
  // Keys of this many code points or more are not kept.
  std::size_t bound() const { return full() ? kept_.back().first : std::numeric_limits<std::size_t>::max(); }
  void Offer(std::size_t cps, std::string_view key) {
    // Once the list is full, a key as long as the longest kept is turned away, so a tie in length
    // goes to the key offered first.
    if (full() && cps >= bound()) return;
    const auto at =
        std::lower_bound(kept_.begin(), kept_.end(), std::pair(cps, key), [](const auto& a, const auto& b) {
          return a.first != b.first ? a.first < b.first : std::string_view(a.second) < b.second;
        });
    if (at != kept_.end() && at->first == cps && at->second == key)
      return;  // from another database or pattern
    kept_.insert(at, {cps, std::string(key)});
    if (kept_.size() > want_) kept_.pop_back();
  }
  // Moves the strings out, so nothing may be offered or taken afterwards.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    for (auto& [cps, key] : kept_) out.push_back(std::move(key));
    return out;
  }

 private:
  std::size_t want_;
  std::vector<std::pair<std::size_t, std::string>> kept_;
};

bool InPlace(const CodePlace& place, char32_t cp) {
  return std::any_of(place.begin(), place.end(), [&](const CodeSpan& s) { return cp >= s.lo && cp <= s.hi; });
}

}  // namespace

std::vector<CodePattern> TypedPatterns(std::string_view term) {
  std::vector<CodePattern> out;
  if (term.empty() || term.size() > kMaxTypedPrefixBytes || utf8::ValidPrefix(term, 0) != term.size() ||
      term.find_first_of("%_") != std::string_view::npos)
    return out;
  CodePattern base;
  bool lone = false;
  char32_t last = 0;
  for (std::size_t i = 0; i < term.size();) {
    const utf8::Decoded d = utf8::DecodeAt(term, i);
    i += d.size;
    last = d.cp;
    if (const auto lead = hangul::LeadOf(d.cp)) {
      base.push_back({LeadSpan(*lead)});
      lone = true;
    } else {
      base.push_back(Point(d.cp));
    }
  }
  // Without a lone consonant this pattern would be just the literal prefix, so it is left out.
  if (lone) out.push_back(base);
  if (!hangul::IsSyllable(last)) return out;
  const hangul::Syllable s = hangul::Split(last);
  CodePattern head(base.begin(), base.end() - 1);
  if (s.tail == 0) {
    // The vowel, and the compound vowels it begins.
    CodePlace place = {VowelSpan(s.lead, s.vowel)};
    // Typing 고 may lead on to 과, so the syllables of each compound vowel are allowed beside those
    // of the vowel itself, with or without a tail.
    for (int v = 0; v < hangul::kVowels; ++v)
      if (hangul::CompoundVowel(s.vowel, v))
        place.push_back(VowelSpan(s.lead, *hangul::CompoundVowel(s.vowel, v)));
    Normalize(place);
    head.push_back(std::move(place));
    out.push_back(std::move(head));
    return out;
  }
  // The compound tails it begins ...
  CodePlace compounds;
  // 갑 may become 값, as ㅂ and ㅅ join into one tail. Each compound is a single code point, because
  // the tail completes the syllable.
  for (int t = 1; t < hangul::kTails; ++t)
    if (const auto both = hangul::CompoundTail(s.tail, t))
      compounds.push_back(Point(hangul::Join(s.lead, s.vowel, *both)).front());
  if (!compounds.empty()) {
    CodePattern with = head;
    Normalize(compounds);
    with.push_back(std::move(compounds));
    out.push_back(std::move(with));
  }
  // ... and the tail (or its second half) as the lead of the next syllable.
  int kept = 0, moved = s.tail;
  // 갑 may also be the start of 가방: no tail is kept, and ㅂ leads the next syllable. A compound tail
  // gives up only its second half, so 값 becomes 갑 followed by any syllable of ㅅ.
  if (const auto halves = hangul::SplitTail(s.tail)) std::tie(kept, moved) = *halves;
  if (const auto lead = hangul::LeadOf(hangul::TailLetter(moved))) {
    head.push_back(Point(hangul::Join(s.lead, s.vowel, kept)));
    head.push_back({LeadSpan(*lead)});
    out.push_back(std::move(head));
  }
  return out;
}

bool LoneConsonants(std::string_view normalized_term) {
  // The loop below would accept an empty term, having nothing to reject.
  if (normalized_term.empty()) return false;
  for (std::size_t i = 0; i < normalized_term.size();) {
    const utf8::Decoded d = utf8::DecodeAt(normalized_term, i);
    if (!hangul::LeadOf(d.cp)) return false;
    i += d.size;
  }
  return true;
}

bool MatchesPattern(const CodePattern& pattern, std::string_view key) {
  std::size_t off = 0;
  for (const CodePlace& place : pattern) {
    // The pattern is a prefix: a key that ends before it fails, while a longer key matches
    // whatever follows.
    if (off >= key.size()) return false;
    const utf8::Decoded d = utf8::DecodeAt(key, off);
    if (!InPlace(place, d.cp)) return false;
    off += d.size;
  }
  return true;
}

// Reaching `max_steps` is no error: the best keys found so far are returned. A done context or a
// failing cursor gives an error instead.
Result<std::vector<std::string>> ShortestMatches(const Context& ctx, db::HeadwordCursor& cursor,
                                                 const CodePattern& pattern, std::size_t want,
                                                 std::size_t max_steps) {
  Shortest best(want);
  if (want == 0 || pattern.empty()) return best.Take();
  const std::size_t n = pattern.size();
  std::size_t steps = 0;
  const auto check = [&]() -> Status {
    if (++steps % kStepsPerCheck == 0)
      if (auto e = ctx.Err()) return Fail(std::move(*e));
    return {};
  };
  // Without sorted keys no stretch can be skipped, so each key is read and tested.
  if (!cursor.ordered()) {
    for (auto more = cursor.Next();; more = cursor.Next()) {
      if (!more) return Fail(std::move(more.error()));
      if (!*more || steps >= max_steps) break;
      if (Status st = check(); !st) return Fail(std::move(st.error()));
      const std::string_view key = cursor.headword();
      if (MatchesPattern(pattern, key)) best.Offer(utf8::CountCodePoints(key), key);
    }
    return best.Take();
  }
  std::string first;
  utf8::Append(first, pattern[0].front().lo);
  auto more = cursor.Seek(first);
  while (steps < max_steps) {
    if (!more) return Fail(std::move(more.error()));
    // A match has at least n code points. Once the list is full and its longest key has no more
    // than n, no further key can be kept.
    if (!*more || (best.full() && best.bound() <= n)) break;
    if (Status st = check(); !st) return Fail(std::move(st.error()));
    const std::string_view key = cursor.headword();
    // Where the key leaves what can be kept: nothing (a key to offer, or a
    // short one: step on) or the next string worth a seek.
    std::optional<std::string> target;
    bool done = false, step = false;
    std::size_t off = 0;
    for (std::size_t i = 0;; ++i) {
      // The key ended inside the pattern, or matched it whole and is offered. Longer keys with the
      // same beginning come right after it, so the cursor moves by one.
      if (off == key.size()) {
        if (i >= n) best.Offer(i, key);
        step = true;
        break;
      }
      if (i >= n) {
        // Every key that goes on from here has more than i code points.
        if (i + 1 >= best.bound()) {
          target = Above(key.substr(0, off));
          done = !target;
          break;
        }
        off += utf8::DecodeAt(key, off).size;
        continue;
      }
      const utf8::Decoded d = utf8::DecodeAt(key, off);
      const CodePlace& place = pattern[i];
      if (InPlace(place, d.cp)) {
        off += d.size;
        continue;
      }
      // The key may still be below an allowed span: if only 값 is allowed and the key has 가 there,
      // the next seek goes straight to 값.
      const auto above =
          std::find_if(place.begin(), place.end(), [&](const CodeSpan& s) { return s.lo > d.cp; });
      if (above != place.end()) {
        target = std::string(key.substr(0, off));
        utf8::Append(*target, above->lo);
      } else {
        // No allowed character is left after this beginning, so all keys that share it are passed
        // over. At the first place the beginning is empty, Above gives nothing, and the walk ends.
        target = Above(key.substr(0, off));
        done = !target;
      }
      break;
    }
    if (done) break;
    // Each target sorts above the current key, so the cursor only moves forward and the walk
    // cannot repeat a key.
    more = step ? cursor.Next() : cursor.Seek(*target);
  }
  return best.Take();
}

Result<std::vector<db::Entry>> TypedPrefixEntries(const Context& ctx, const db::Store& store,
                                                  std::string_view group, std::string_view normalized_term,
                                                  std::int64_t limit, std::string_view source_prefix,
                                                  const std::vector<db::Entry>& literal) {
  std::vector<db::Entry> out;
  if (limit == 0) return out;
  const std::vector<CodePattern> patterns = TypedPatterns(normalized_term);
  if (patterns.empty()) return out;
  std::set<std::string, std::less<>> known;
  for (const db::Entry& e : literal) known.insert(e.normalized_headword);
  // A negative limit means no limit and is replaced by a fixed number, as the walk needs a bound
  // to stop early.
  const std::int64_t left = limit > 0 ? limit : kUnboundedWant;
  // Headwords the literal lookup found may come again: ask for as many more.
  const std::size_t want = static_cast<std::size_t>(left) + known.size();
  Shortest keys(want);
  // A cursor moves forward only: each pattern walks the databases anew.
  for (const CodePattern& pattern : patterns) {
    Status walked = store.WalkHeadwords(ctx, group, [&](std::size_t, db::HeadwordCursor& cursor) -> Status {
      auto found = ShortestMatches(ctx, cursor, pattern, want, kMaxSteps);
      if (!found) return Fail(std::move(found.error()));
      // Each walk returns its own shortest keys; offering them here merges databases and patterns
      // and drops repeats.
      for (const std::string& k : *found) keys.Offer(utf8::CountCodePoints(k), k);
      return {};
    });
    if (!walked) return Fail(std::move(walked.error()));
  }
  db::BestEntries best(db::EntryOrder::kHeadwordLength, left);
  for (const std::string& key : keys.Take()) {
    // With a limit of 10 and 4 known headwords, 14 keys were asked for, so skipping the known ones
    // can still leave 10.
    if (known.contains(key)) continue;
    auto entries = store.Exact(ctx, group, key, left, source_prefix);
    if (!entries) return Fail(std::move(entries.error()));
    for (db::Entry& e : *entries) best.Offer(std::move(e));
  }
  return best.Take();
}

}  // namespace quillix::lookup
