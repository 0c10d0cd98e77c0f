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

std::size_t AppendUnitsAt(std::string_view s, std::size_t at, std::vector<Unit>& out) {
  const utf8::Decoded d = utf8::DecodeAt(s, at);
  const auto begin = static_cast<std::uint32_t>(at), end = static_cast<std::uint32_t>(at + d.size);
  if (d.cp < kFirstSyllable || d.cp > kLastSyllable) {
    out.push_back({d.cp, d.cp, UnitKind::kCodePoint, begin, end});
    return end;
  }
  const char32_t index = d.cp - kFirstSyllable;
  const char32_t lead = index / kPerLead, vowel = index % kPerLead / kTails, tail = index % kTails;
  out.push_back({kFirstLead + lead, Syllable(lead, 0, 0), UnitKind::kLead, begin, end});
  out.push_back({kFirstVowel + vowel, kVowelRank + vowel, UnitKind::kVowel, begin, end});
  if (tail != 0) out.push_back({kTailBefore + tail, kTailRank + tail, UnitKind::kTail, begin, end});
  return end;
}

void AppendUnits(std::string_view s, std::vector<Unit>& out) {
  for (std::size_t i = 0; i < s.size();) i = AppendUnitsAt(s, i, out);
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

namespace {

// The string of units[0, at), which do not end with a lead.
std::string Spelled(std::string_view key, const std::vector<Unit>& units, std::size_t at) {
  if (at == 0) return {};
  const Unit& last = units[at - 1];
  if (last.kind == UnitKind::kVowel)
    return WithSyllable(key, last, units[at - 2].id - kFirstLead, last.id - kFirstVowel, 0);
  return std::string(key.substr(0, last.end));
}

}  // namespace

std::string LowestWith(std::string_view key, const std::vector<Unit>& units, std::size_t at,
                       std::uint32_t rank) {
  if (at > 0 && units[at - 1].kind == UnitKind::kLead)
    return WithSyllable(key, units[at - 1], units[at - 1].id - kFirstLead, rank - kVowelRank, 0);
  if (at > 0 && units[at - 1].kind == UnitKind::kVowel && rank > kTailRank)
    return WithSyllable(key, units[at - 1], units[at - 2].id - kFirstLead, units[at - 1].id - kFirstVowel,
                        rank - kTailRank);
  // A code point's rank is the code point; a lead's is its first syllable.
  std::string s = Spelled(key, units, at);
  utf8::Append(s, rank);
  return s;
}

std::optional<std::string> WithText(std::string_view key, const std::vector<Unit>& units, std::size_t at,
                                    std::string_view rest) {
  if (at > 0 && units[at - 1].kind == UnitKind::kLead) return std::nullopt;
  return Spelled(key, units, at).append(rest);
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
