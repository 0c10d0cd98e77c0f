/*
 * Parses the .ifo description and decodes the binary records of the .idx and .syn files. ParseIfo
 * works on text already in memory, while the two readers pull one record per call from a stream
 * they refer to but do not own, which must outlive them. Both build on ReadWord for the NUL-ended
 * word and ReadFixed for the numbers after it, so a file that ends between records is a normal end
 * and one that ends inside a record is an error.
 */
#include "import/stardict_index.h"

#include <charconv>

#include "base/strconv.h"
#include "import/limits.h"

namespace quillix::import {

namespace {

constexpr std::string_view kIfoMagic = "StarDict's dict ifo file";

// Takes at most 8 bytes; with more, the leading ones would be shifted out.
std::uint64_t BigEndian(std::string_view bytes) {
  std::uint64_t v = 0;
  for (const char c : bytes) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

std::string_view StripCr(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

Result<std::uint64_t> Count(std::string_view key, std::string_view value, const std::string& path) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character that is not a digit, so the end is compared too: "12a"
  // fails, as do a sign, a leading space and a number too large for 64 bits.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size())
    return Fail(path + ": " + std::string(key) + " " + QuoteCut(value) + " is not a number");
  return n;
}

// A word ending in NUL: false at a clean end of the input.
Result<bool> ReadWord(InputStream& in, std::uint64_t number, std::string& word) {
  word.clear();
  auto until = in.ReadUntil('\0', kMaxHeadwordBytes, word);
  if (!until) return Fail(std::move(until.error()));
  switch (*until) {
    case InputStream::Until::kFound:
      return true;
    case InputStream::Until::kEnd:
      // Nothing read before the end means the previous record was the last; leftover bytes without
      // a NUL mean a record cut short.
      if (word.empty()) return false;
      return Fail(in.name() + ": " + EntryName(number, word) + ": the file ends inside the entry");
    case InputStream::Until::kTooLong:
      break;
  }
  return Fail(in.name() + ": " + EntryName(number, word.substr(0, 40)) + ": headword longer than " +
              std::to_string(kMaxHeadwordBytes) + " bytes");
}

// `n` bytes after the word, or the error of a record cut short.
Status ReadFixed(InputStream& in, std::size_t n, std::uint64_t number, const std::string& word,
                 std::string& bytes) {
  bytes.clear();
  auto got = in.Read(n, bytes);
  if (!got) return Fail(std::move(got.error()));
  if (*got < n) return Fail(in.name() + ": " + EntryName(number, word) + ": the file ends inside the entry");
  return {};
}

}  // namespace

std::string EntryName(std::uint64_t number, std::string_view word) {
  std::string name = "entry " + std::to_string(number);
  if (!word.empty()) name += " (" + QuoteCut(word) + ")";
  return name;
}

Result<IfoInfo> ParseIfo(std::string_view text, const std::string& path) {
  // A UTF-8 byte order mark would otherwise make the first line differ from the magic.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  IfoInfo info;
  bool first = true;
  bool has_wordcount = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = StripCr(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (first) {
      if (line != kIfoMagic)
        return Fail(path + ": not a StarDict .ifo file (its first line is not " + Quote(kIfoMagic) + ")");
      first = false;
      continue;
    }
    const std::size_t eq = line.find('=');
    // Lines without '=' and unknown keys are ignored. The split is at the first '=', so
    // "bookname=a=b" gives "a=b".
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "version") {
      info.version = value;
    } else if (key == "bookname") {
      info.bookname = value;
    } else if (key == "wordcount" || key == "synwordcount" || key == "idxfilesize") {
      auto n = Count(key, value, path);
      if (!n) return Fail(std::move(n.error()));
      // The flag tells a missing wordcount, which fails below, from one given as 0.
      if (key == "wordcount") info.wordcount = *n, has_wordcount = true;
      if (key == "synwordcount") info.synwordcount = *n;
      if (key == "idxfilesize") info.idxfilesize = *n;
    } else if (key == "idxoffsetbits") {
      if (value != "32" && value != "64")
        return Fail(path + ": idxoffsetbits must be 32 or 64, not " + QuoteCut(value));
      info.idxoffsetbits = value == "64" ? 64 : 32;
    } else if (key == "sametypesequence") {
      info.sametypesequence = value;
    }
  }
  // Still set only when the text had no line at all, since a wrong first line has already failed.
  if (first) return Fail(path + ": not a StarDict .ifo file (it is empty)");
  if (info.version.empty()) return Fail(path + ": no version");
  if (!has_wordcount) return Fail(path + ": no wordcount");
  return info;
}

Result<bool> IdxReader::Next(IdxRecord& r) {
  // The number of the record being read, for messages. count_ takes it only once the record is
  // complete, so count() never includes a partial or rejected one.
  const std::uint64_t number = count_ + 1;
  auto more = ReadWord(in_, number, r.word);
  if (!more || !*more) return more;
  // The offset is followed by a size of 4 bytes, making 12 bytes after the word with 64-bit
  // offsets and 8 with 32-bit ones.
  const std::size_t offset_bytes = offset_bits_ == 64 ? 8 : 4;
  if (auto st = ReadFixed(in_, offset_bytes + 4, number, r.word, bytes_); !st)
    return Fail(std::move(st.error()));
  r.offset = BigEndian(std::string_view(bytes_).substr(0, offset_bytes));
  r.size = BigEndian(std::string_view(bytes_).substr(offset_bytes));
  // Checked here so that a caller never reads data for an oversized record.
  if (r.size > kMaxDefinitionBytes)
    return Fail(in_.name() + ": " + EntryName(number, r.word) + ": size " + std::to_string(r.size) +
                " is beyond the limit of " + std::to_string(kMaxDefinitionBytes) + " bytes");
  count_ = number;
  return true;
}

Result<bool> SynReader::Next(SynRecord& r) {
  const std::uint64_t number = count_ + 1;
  auto more = ReadWord(in_, number, r.word);
  if (!more || !*more) return more;
  if (auto st = ReadFixed(in_, 4, number, r.word, bytes_); !st) return Fail(std::move(st.error()));
  // Loses nothing, as exactly 4 bytes were read. Whether the target exists is left to the caller,
  // who knows the number of entries.
  r.target = static_cast<std::uint32_t>(BigEndian(bytes_));
  count_ = number;
  return true;
}

}  // namespace quillix::import
