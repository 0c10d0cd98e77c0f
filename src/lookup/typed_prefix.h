// What a prefix term stands for as a Korean typist types it, beyond the
// headwords that begin with its text:
// - initial consonants: a lone consonant stands for any syllable that begins
//   with it (ㅅㅈ: 사전, 사진, 수정; 사ㅈ: 사전, 사자);
// - a half-typed last syllable: as an input method may still change it, the
//   last syllable also stands for the syllables its next keys would make (하:
//   학, 한, 할; 호: 화, 회; 샂 = 사 + ㅈ: 사전, 사자; 읽 = 일 + ㄱ: 일기).
// Each lone consonant, and each lead and vowel, is one contiguous range of
// syllables, so the matches are found by seeking through the sorted
// headwords range by range, never by reading them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/entry.h"
#include "db/store.h"

namespace quillix::lookup {

// Longer terms are typed in full: they get no readings.
inline constexpr std::size_t kMaxTypedPrefixBytes = 256;

// The code points [lo, hi].
struct CodeSpan {
  char32_t lo, hi;
};
// What one place of a headword may hold: sorted, disjoint spans.
using CodePlace = std::vector<CodeSpan>;
// The first places of the headwords a pattern matches (any rest follows).
using CodePattern = std::vector<CodePlace>;

// The patterns of a normalised term beyond its literal text; none when it
// has no lone consonant and does not end in a syllable, holds a LIKE
// wildcard, is longer than the bound or is not valid UTF-8.
std::vector<CodePattern> TypedPatterns(std::string_view normalized_term);

// Whether the term is made only of lone consonants (ㅅㅈ): it stands for the
// headwords of those initial consonants, not for headwords near its letters.
bool LoneConsonants(std::string_view normalized_term);

// Whether `key` begins with code points that `pattern` matches.
bool MatchesPattern(const CodePattern& pattern, std::string_view key);

// The `want` shortest headwords of `cursor` (fewest code points, then byte
// order) that `pattern` matches, shortest first. An ordered cursor is
// walked by seeks: to the next key whose place can match, and past every
// key longer than the `want` found so far need; an unordered one is read
// whole. At most `max_steps` moves of the cursor: past them the walk stops
// with what it found.
Result<std::vector<std::string>> ShortestMatches(const Context& ctx, db::HeadwordCursor& cursor,
                                                 const CodePattern& pattern, std::size_t want,
                                                 std::size_t max_steps);

// The entries of the headwords that the term's patterns match and the
// literal lookup did not find (`literal`, its entries), in the prefix
// lookup's order (shorter headword first), at most `limit` (a bounded
// number when it is below 0).
Result<std::vector<db::Entry>> TypedPrefixEntries(const Context& ctx, const db::Store& store,
                                                  std::string_view group, std::string_view normalized_term,
                                                  std::int64_t limit, std::string_view source_prefix,
                                                  const std::vector<db::Entry>& literal);

}  // namespace quillix::lookup
