#include "lookup/edit_units.h"

#include "base/utf8.h"

namespace quillix::lookup::edit {

namespace {

// Hangul syllables: U+AC00 + (lead * 21 + vowel) * 28 + tail.
constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr char32_t kFirstLead = 0x1100, kFirstVowel = 0x1161, kTailBefore = 0x11A7;
constexpr char32_t kLeads = 19, kVowels = 21, kTails = 28;
constexpr char32_t kPerLead = kVowels * kTails;

// Vowels and tails rank above every code point; tails above vowels (they
// never stand at the same place, but the ranks stay unique).
constexpr std::uint32_t kVowelRank = 0x110000, kTailRank = kVowelRank + 32;

constexpr char32_t Syllable(char32_t lead, char32_t vowel, char32_t tail) {
  return kFirstSyllable + lead * kPerLead + vowel * kTails + tail;
}

bool IsVowelId(char32_t id) { return id >= kFirstVowel && id < kFirstVowel + kVowels; }
bool IsLeadId(char32_t id) { return id >= kFirstLead && id < kFirstLead + kLeads; }
bool IsTailId(char32_t id) { return id > kTailBefore && id < kTailBefore + kTails; }

// The string of `key` up to the syllable that units[at] belongs to, then the
// syllable with the lead of that one, `vowel` and `tail`.
std::string WithSyllable(std::string_view key, const Unit& part_of, char32_t lead, char32_t vowel,
                         char32_t tail) {
  std::string s(key.substr(0, part_of.begin));
  utf8::Append(s, Syllable(lead, vowel, tail));
  return s;
}

}  // namespace

void AppendUnits(std::string_view s, std::vector<Unit>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    const auto begin = static_cast<std::uint32_t>(i), end = static_cast<std::uint32_t>(i + d.size);
    i += d.size;
    if (d.cp < kFirstSyllable || d.cp > kLastSyllable) {
      out.push_back({d.cp, d.cp, UnitKind::kCodePoint, begin, end});
      continue;
    }
    const char32_t index = d.cp - kFirstSyllable;
    const char32_t lead = index / kPerLead, vowel = index % kPerLead / kTails, tail = index % kTails;
    out.push_back({kFirstLead + lead, Syllable(lead, 0, 0), UnitKind::kLead, begin, end});
    out.push_back({kFirstVowel + vowel, kVowelRank + vowel, UnitKind::kVowel, begin, end});
    if (tail != 0) out.push_back({kTailBefore + tail, kTailRank + tail, UnitKind::kTail, begin, end});
  }
}

Placed Place(char32_t id, std::optional<UnitKind> previous) {
  if (previous == UnitKind::kLead) {
    if (IsVowelId(id)) return {std::nullopt, kVowelRank + (id - kFirstVowel)};
    return {};
  }
  Placed p{id, std::nullopt};
  if (IsLeadId(id)) p.jamo_rank = Syllable(id - kFirstLead, 0, 0);
  if (previous == UnitKind::kVowel && IsTailId(id)) p.jamo_rank = kTailRank + (id - kTailBefore);
  return p;
}

std::string LowestWith(std::string_view key, const std::vector<Unit>& units, std::size_t at,
                       std::uint32_t rank) {
  if (at == 0) {
    std::string s;
    utf8::Append(s, rank);
    return s;
  }
  const Unit& previous = units[at - 1];
  if (previous.kind == UnitKind::kLead)
    return WithSyllable(key, previous, previous.id - kFirstLead, rank - kVowelRank, 0);
  if (previous.kind == UnitKind::kVowel) {
    const char32_t lead = units[at - 2].id - kFirstLead, vowel = previous.id - kFirstVowel;
    if (rank > kTailRank) return WithSyllable(key, previous, lead, vowel, rank - kTailRank);
    std::string s = WithSyllable(key, previous, lead, vowel, 0);
    utf8::Append(s, rank);
    return s;
  }
  // A code point's rank is the code point; a lead's is its first syllable.
  std::string s(key.substr(0, previous.end));
  utf8::Append(s, rank);
  return s;
}

std::optional<std::string> AboveAllWith(std::string_view key, const std::vector<Unit>& units,
                                        std::size_t at) {
  const Unit& u = units[at];
  if (u.kind == UnitKind::kLead) return WithSyllable(key, u, u.id - kFirstLead + 1, 0, 0);
  if (u.kind == UnitKind::kVowel)
    return WithSyllable(key, u, units[at - 1].id - kFirstLead, u.id - kFirstVowel + 1, 0);
  // Code points and tails end their bytes: above all that begin with them.
  std::string s(key.substr(0, u.end));
  while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
  if (s.empty()) return std::nullopt;
  s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
  return s;
}

}  // namespace quillix::lookup::edit
