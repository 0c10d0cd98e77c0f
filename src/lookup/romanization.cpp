#include "lookup/romanization.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "lookup/hangul.h"

namespace quillix::lookup {

namespace {

// One way to write one part of a syllable, and what it departs from the
// Revised Romanization (0: it is its spelling), in tenths.
struct Spelling {
  std::string_view text;
  int index;
  int cost;
};

// Leads: ㄱ0 ㄲ1 ㄴ2 ㄷ3 ㄸ4 ㄹ5 ㅁ6 ㅂ7 ㅃ8 ㅅ9 ㅆ10 ㅇ11 ㅈ12 ㅉ13 ㅊ14 ㅋ15 ㅌ16 ㅍ17 ㅎ18.
constexpr std::array<Spelling, 36> kLeads = {{
    {"g", 0, 0},   {"k", 0, 10},    {"kk", 1, 0},   {"gg", 1, 10},  {"n", 2, 0},    {"d", 3, 0},
    {"t", 3, 10},  {"tt", 4, 0},    {"dd", 4, 10},  {"r", 5, 0},    {"l", 5, 5},    {"m", 6, 0},
    {"b", 7, 0},   {"p", 7, 10},    {"pp", 8, 0},   {"bb", 8, 10},  {"s", 9, 0},    {"sh", 9, 10},
    {"ss", 10, 0}, {"", 11, 0},     {"j", 12, 0},   {"ch", 12, 10}, {"jj", 13, 0},  {"tch", 13, 10},
    {"ch", 14, 0}, {"ch'", 14, 10}, {"c", 14, 15},  {"k", 15, 0},   {"kh", 15, 10}, {"k'", 15, 10},
    {"t", 16, 0},  {"t'", 16, 10},  {"th", 16, 10}, {"p", 17, 0},   {"p'", 17, 10}, {"f", 17, 10},
}};
constexpr Spelling kLeadH = {"h", 18, 0};

// Vowels: ㅏ0 ㅐ1 ㅑ2 ㅒ3 ㅓ4 ㅔ5 ㅕ6 ㅖ7 ㅗ8 ㅘ9 ㅙ10 ㅚ11 ㅛ12 ㅜ13 ㅝ14 ㅞ15 ㅟ16 ㅠ17 ㅡ18 ㅢ19 ㅣ20.
constexpr std::array<Spelling, 35> kVowels = {{
    {"a", 0, 0},    {"ae", 1, 0},    {"e", 1, 10},    {"ya", 2, 0},  {"yae", 3, 0},  {"ye", 3, 10},
    {"eo", 4, 0},   {"o", 4, 10},    {"u", 4, 10},    {"e", 5, 0},   {"ae", 5, 10},  {"yeo", 6, 0},
    {"yo", 6, 10},  {"yu", 6, 10},   {"ye", 7, 0},    {"o", 8, 0},   {"wa", 9, 0},   {"wae", 10, 0},
    {"we", 10, 10}, {"oe", 11, 0},   {"we", 11, 10},  {"yo", 12, 0}, {"u", 13, 0},   {"oo", 13, 10},
    {"wo", 14, 0},  {"weo", 14, 10}, {"we", 15, 0},   {"wi", 16, 0}, {"yu", 17, 0},  {"eu", 18, 0},
    {"u", 18, 10},  {"ui", 19, 0},   {"eui", 19, 10}, {"i", 20, 0},  {"ee", 20, 10},
}};

// Tails: ㄱ1 ㄲ2 ㄴ4 ㄷ7 ㄹ8 ㅁ16 ㅂ17 ㅅ19 ㅆ20 ㅇ21 ㅈ22 ㅊ23 ㅋ24 ㅌ25 ㅍ26 ㅎ27.
constexpr std::array<Spelling, 23> kTails = {{
    {"k", 1, 0},    {"g", 1, 10},  {"kk", 2, 10},  {"n", 4, 0},  {"t", 19, 0}, {"t", 7, 3},
    {"t", 22, 5},   {"t", 23, 5},  {"t", 25, 5},   {"t", 27, 7}, {"d", 7, 10}, {"s", 19, 10},
    {"ss", 20, 10}, {"l", 8, 0},   {"r", 8, 10},   {"m", 16, 0}, {"p", 17, 0}, {"b", 17, 10},
    {"ng", 21, 0},  {"j", 22, 10}, {"ch", 23, 10}, {"k", 24, 5}, {"p", 26, 5},
}};

// A syllable costs a little, so that fewer syllables explain a term better;
// one without a lead consonant after another syllable costs more, as the
// romanization would have split it with a hyphen were it meant.
constexpr int kSyllableCost = 1, kBareVowelCost = 5, kDoubledCost = 3;
// Readings kept at each place of the term.
constexpr std::size_t kBeam = 24;

struct Reading {
  int cost;
  std::string hangul;
};

bool StartsWith(std::string_view s, std::size_t at, std::string_view p) {
  return s.substr(at, p.size()) == p;
}

void Keep(std::vector<Reading>& at) {
  std::sort(at.begin(), at.end(), [](const Reading& a, const Reading& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.hangul < b.hangul;
  });
  at.erase(std::unique(at.begin(), at.end(),
                       [](const Reading& a, const Reading& b) { return a.hangul == b.hangul; }),
           at.end());
  if (at.size() > kBeam) at.resize(kBeam);
}

}  // namespace

std::vector<std::string> HangulReadings(std::string_view term, std::size_t max) {
  std::vector<std::string> out;
  if (term.empty() || term.size() > kMaxRomanizedBytes || max == 0) return out;
  std::string s;
  for (const char c : term) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != '-' && c != '\'' && c != ' ') return out;
    s += static_cast<char>(letter ? c | 0x20 : c);
  }
  // readings[p]: the readings of s[0, p) that end at a syllable's end.
  std::vector<std::vector<Reading>> readings(s.size() + 1);
  readings[0].push_back({0, ""});
  for (std::size_t p = 0; p < s.size(); ++p) {
    std::vector<Reading>& here = readings[p];
    if (here.empty()) continue;
    Keep(here);
    if (s[p] == '-' || s[p] == '\'' || s[p] == ' ') {
      for (const Reading& r : here) readings[p + 1].push_back({r.cost, r.hangul + (s[p] == ' ' ? " " : "")});
      continue;
    }
    const bool after_syllable = p > 0 && s[p - 1] != '-' && s[p - 1] != '\'' && s[p - 1] != ' ';
    const auto lead_at = [&](const Spelling& lead) {
      if (!StartsWith(s, p, lead.text)) return;
      const std::size_t v_at = p + lead.text.size();
      for (const Spelling& vowel : kVowels) {
        if (!StartsWith(s, v_at, vowel.text)) continue;
        const std::size_t t_at = v_at + vowel.text.size();
        // A consonant written twice across syllables (hakkyo, 학교) is one
        // sound heard twice, not a departure.
        const bool doubled = !lead.text.empty() && p > 0 && s[p - 1] == lead.text.front() && lead.cost > 0;
        int cost = (doubled ? kDoubledCost : lead.cost) + vowel.cost + kSyllableCost +
                   (lead.text.empty() && after_syllable ? kBareVowelCost : 0);
        const auto add = [&](int tail, std::size_t end, int tail_cost) {
          std::string syllable;
          utf8::Append(syllable, hangul::Join(lead.index, vowel.index, tail));
          for (const Reading& r : here)
            readings[end].push_back({r.cost + cost + tail_cost, r.hangul + syllable});
        };
        add(0, t_at, 0);
        for (const Spelling& tail : kTails)
          if (StartsWith(s, t_at, tail.text)) add(tail.index, t_at + tail.text.size(), tail.cost);
      }
    };
    for (const Spelling& lead : kLeads) lead_at(lead);
    lead_at(kLeadH);
  }
  std::vector<Reading>& whole = readings[s.size()];
  Keep(whole);
  for (Reading& r : whole) {
    if (out.size() == max) break;
    if (!r.hangul.empty()) out.push_back(std::move(r.hangul));
  }
  return out;
}

}  // namespace quillix::lookup
