#include "db/prefix_ranges.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "base/json_string.h"
#include "base/utf8.h"
#include "db/sqlite.h"

namespace quillix::db {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The literal start: the bytes before the first LIKE wildcard or NUL (where
// SQLite stops reading the pattern), cut before U+FFFD, U+FFFE and U+FFFF,
// which LIKE reads alike (all three as U+FFFD) although their bytes differ.
// Nothing when the term is not valid UTF-8.
std::optional<std::string_view> LiteralStart(std::string_view term) {
  std::size_t end = term.size();
  for (std::size_t i = 0; i < term.size();) {
    const utf8::Decoded d = utf8::DecodeAt(term, i);
    const bool valid = d.cp != utf8::kReplacement || term.substr(i, d.size) == "\xEF\xBF\xBD";
    if (!valid) return std::nullopt;
    const bool stop = d.cp == '%' || d.cp == '_' || d.cp == 0 || (d.cp >= 0xFFFD && d.cp <= 0xFFFF);
    if (stop && end == term.size()) end = i;
    i += d.size;
  }
  return term.substr(0, end);
}

enum class LikeFolding { kUnknown, kAsciiOnly, kOther };

// Whether LIKE folds exactly the ASCII letters: ASCII letters fold both
// ways, a Latin-1 letter and U+FFFD variants do not (a case-sensitive or a
// Unicode-aware LIKE fails here). That is the library's behaviour, the same
// on every connection of this program (none sets case_sensitive_like or
// defines a like() of its own), so it is asked once per process; a query
// that fails (on a broken file) is asked again.
LikeFolding ReadLikeFolding(sqlite3* db) {
  static std::atomic<LikeFolding> known{LikeFolding::kUnknown};
  if (const LikeFolding f = known.load(std::memory_order_relaxed); f != LikeFolding::kUnknown) return f;
  std::vector<std::string> like;
  if (!sqlite::FirstRowText(db,
                            "SELECT 'a' LIKE 'A', 'Z' LIKE 'z', 'ä' LIKE 'Ä', 'a' LIKE 'b', '@' LIKE '`', "
                            "'[' LIKE '{'",
                            like))
    return LikeFolding::kUnknown;
  const LikeFolding f = like == std::vector<std::string>{"1", "1", "0", "0", "0", "0"}
                            ? LikeFolding::kAsciiOnly
                            : LikeFolding::kOther;
  known.store(f, std::memory_order_relaxed);
  return f;
}

}  // namespace

PrefixRangeSupport ReadPrefixRangeSupport(sqlite3* db) {
  PrefixRangeSupport support;
  const char* declared = nullptr;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", "entries", "normalized_headword", &declared, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK)
    return support;
  support.known = true;
  if (!sqlite::HasTextAffinity(declared ? declared : "") ||
      sqlite3_stricmp(collation ? collation : "", "BINARY") != 0)
    return support;
  // The rows of the matches are read by rowid: `entries` must have one.
  int primary_key = 0;
  if (sqlite3_table_column_metadata(db, "main", "entries", "rowid", &declared, nullptr, nullptr, &primary_key,
                                    nullptr) != SQLITE_OK ||
      !primary_key || sqlite3_stricmp(declared ? declared : "", "INTEGER") != 0)
    return support;
  std::vector<std::string> encoding;
  const LikeFolding folding = ReadLikeFolding(db);
  if (folding == LikeFolding::kUnknown || !sqlite::FirstRowText(db, "PRAGMA main.encoding", encoding)) {
    support.known = false;
    return support;
  }
  if (folding != LikeFolding::kAsciiOnly || encoding != std::vector<std::string>{"UTF-8"}) return support;
  support.max_pattern_bytes =
      static_cast<std::size_t>(std::max(0, sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)));
  support.usable = true;
  return support;
}

std::optional<std::vector<std::string>> PrefixSpellings(std::string_view term, std::size_t max_spellings) {
  const auto literal = LiteralStart(term);
  if (!literal || literal->empty()) return std::nullopt;
  std::vector<std::string> spellings{""};
  for (std::size_t i = 0; i < literal->size();) {
    const std::size_t size = utf8::DecodeAt(*literal, i).size;
    const auto c = static_cast<unsigned char>((*literal)[i]);
    const bool letter = IsAsciiLetter(c);
    if (letter && spellings.size() * 2 > max_spellings) break;
    const std::size_t count = spellings.size();
    for (std::size_t k = 0; k < count; ++k) {
      if (letter) spellings.push_back(spellings[k] + static_cast<char>(c ^ 0x20));
      spellings[k].append(literal->substr(i, size));
    }
    i += size;
  }
  if (spellings.front().empty()) return std::nullopt;
  return spellings;
}

bool RangesMatchOnlyTheTerm(std::string_view term, const std::vector<std::string>& spellings) {
  return !spellings.empty() && spellings.front().size() == term.size();
}

RowidStretches SplitIntoStretches(std::span<const std::int64_t> sorted_ids) {
  RowidStretches out;
  for (std::size_t i = 0; i < sorted_ids.size();) {
    std::size_t j = i;
    while (j + 1 < sorted_ids.size() && sorted_ids[j + 1] - 1 == sorted_ids[j]) ++j;  // no overflow: ids grow
    if (j == i)
      out.alone.push_back(sorted_ids[i]);
    else
      out.stretches.emplace_back(sorted_ids[i], sorted_ids[j]);
    i = j + 1;
  }
  return out;
}

std::vector<std::int64_t> WithinLengthCutoff(std::vector<RowLength> rows, std::size_t limit) {
  std::vector<std::int64_t> ids;
  if (limit == 0 || rows.size() <= limit) {
    for (const RowLength& r : rows) ids.push_back(r.rowid);
    return ids;
  }
  // std::optional orders nothing first, as SQL orders NULL.
  std::vector<std::optional<std::int64_t>> lengths;
  for (const RowLength& r : rows) lengths.push_back(r.length);
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(limit - 1), lengths.end());
  const std::optional<std::int64_t> cutoff = lengths[limit - 1];
  for (const RowLength& r : rows)
    if (!r.length || (cutoff && *r.length <= *cutoff)) ids.push_back(r.rowid);
  return ids;
}

std::string StringsJson(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (const std::string& s : texts) {
    if (json.size() > 1) json += ',';
    AppendJsonString(json, s, /*escape_html=*/false);
  }
  return json += ']';
}

std::int64_t LikelyLengthBound(std::vector<std::int64_t> normalized_lengths, std::size_t limit) {
  if (normalized_lengths.empty()) return 0;
  const std::size_t k = std::min(normalized_lengths.size(), std::max<std::size_t>(limit, 1)) - 1;
  std::nth_element(normalized_lengths.begin(), normalized_lengths.begin() + static_cast<std::ptrdiff_t>(k),
                   normalized_lengths.end());
  return normalized_lengths[k];
}

}  // namespace quillix::db
