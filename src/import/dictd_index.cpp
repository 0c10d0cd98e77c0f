/*
 * Reads a dictd index line by line and decodes its numbers. DictdIndexReader::Next splits a line
 * at its tabs, has DictdNumber decode offset and length through a lookup table, and fills the
 * caller's record only once both have passed. Whether they fit the data is left to the caller, as
 * the data file is not known here.
 */
#include "import/dictd_index.h"

#include <array>
#include <limits>

#include "base/strconv.h"
#include "import/limits.h"

namespace quillix::import {

namespace {

// Built at compile time; -1 marks a character that is no digit, hence the signed element type.
constexpr std::array<signed char, 256> kDigits = [] {
  std::array<signed char, 256> t{};
  t.fill(-1);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return t;
}();

}  // namespace

std::optional<std::uint64_t> DictdNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : digits) {
    const int d = kDigits[static_cast<unsigned char>(c)];
    // Tested before the shift: n of at most 2^57 - 1 gives at most 2^63 - 1 after six more bits.
    // "BA" decodes as 1, then 1 * 64 + 0 = 64.
    if (d < 0 || n > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) >> 6))
      return std::nullopt;
    n = (n << 6) | static_cast<std::uint64_t>(d);
  }
  return n;
}

bool IsDictdMetadata(std::string_view headword) {
  return headword.starts_with("00-") || headword.starts_with("00database");
}

Error DictdIndexReader::LineError(std::string_view what) const {
  return Error(in_.name() + ":" + std::to_string(line_) + ": " + std::string(what));
}

Result<bool> DictdIndexReader::Next(DictdIndexLine& r) {
  for (;;) {
    text_.clear();
    // Room for two headwords, as the first and the fourth field may each hold one, besides the
    // numbers and tabs.
    auto until = in_.ReadUntil('\n', kMaxHeadwordBytes * 2 + 64, text_);
    if (!until) return Fail(std::move(until.error()));
    // A last line without a newline also ends in kEnd, but with text, and is still parsed.
    if (*until == InputStream::Until::kEnd && text_.empty()) return false;
    // Empty lines count too, so that messages give the line's true place in the file.
    ++line_;
    if (*until == InputStream::Until::kTooLong) return Fail(LineError("line too long for an index line"));
    std::string_view line = text_;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::string_view fields[4];
    std::size_t n = 0;
    while (n < 4) {
      const std::size_t tab = line.find('\t');
      fields[n++] = line.substr(0, tab);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (n < 3) return Fail(LineError("not headword TAB offset TAB length"));
    const auto offset = DictdNumber(fields[1]);
    const auto length = DictdNumber(fields[2]);
    const std::string entry = QuoteCut(fields[0]);
    if (!offset) return Fail(LineError(entry + ": offset " + QuoteCut(fields[1]) + " is not a dictd number"));
    if (!length) return Fail(LineError(entry + ": length " + QuoteCut(fields[2]) + " is not a dictd number"));
    if (*length > kMaxDefinitionBytes)
      return Fail(LineError(entry + ": length " + std::to_string(*length) + " is beyond the limit of " +
                            std::to_string(kMaxDefinitionBytes) + " bytes"));
    // An empty fourth field falls back to the first. The fields are views into text_, which the
    // next call overwrites, so the headword is copied.
    r.headword = n == 4 && !fields[3].empty() ? fields[3] : fields[0];
    r.offset = *offset;
    r.length = *length;
    return true;
  }
}

}  // namespace quillix::import
