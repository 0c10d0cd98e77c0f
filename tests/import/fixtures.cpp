/*
 * Builds small StarDict and dictd dictionaries in memory and writes them to a test's temporary
 * directory, returning the path of the file an importer would be given. An index here stores
 * offsets that are running sums of the entry sizes, so index and data must be put together from
 * the same entries in the same order. Compression comes last and wraps finished bytes, so offsets
 * and sizes refer to the uncompressed data.
 */
#include "import/fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace quillix::import::testing {

namespace {

// Emits the highest byte first: BigEndian(258, 4) gives 00 00 01 02. Bits above the requested
// width are dropped.
std::string BigEndian(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace

std::string Gzip(std::string_view data, bool dictzip) {
  z_stream z{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper instead of a zlib one.
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // dictzip's chunk table: "RA", its length, version 1, chunk length, one chunk.
  std::string extra = "RA" + std::string("\x0a\x00", 2) + std::string("\x01\x00", 2) +
                      std::string("\xff\xff", 2) + std::string("\x01\x00", 2) + std::string("\x00\x00", 2);
  gz_header header{};
  if (dictzip) {
    header.extra = reinterpret_cast<Bytef*>(extra.data());
    header.extra_len = static_cast<uInt>(extra.size());
    // zlib keeps the pointer to the header, so `header` and `extra` must both live until deflate
    // has written them.
    EXPECT_EQ(deflateSetHeader(&z, &header), Z_OK);
  }
  // deflate is called just once, so the buffer has to hold the whole stream, extra field included;
  // the bound is therefore asked for after the header is set.
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Builds the number from its last digit forwards. For 133, 133 % 64 = 5 gives F, then 133 / 64 = 2
// puts C before it: "CF". Zero gives "A", not an empty string.
std::string DictdDigits(std::uint64_t n) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out(1, kDigits[n % 64]);
  while (n >= 64) {
    n /= 64;
    out.insert(out.begin(), kDigits[n % 64]);
  }
  return out;
}

std::string IdxBytes(const std::vector<std::pair<std::string, std::string>>& entries, bool offset64) {
  std::string idx;
  std::uint64_t offset = 0;
  for (const auto& [word, data] : entries) {
    idx += word;
    idx.push_back('\0');
    // The offset takes 4 or 8 bytes, but the size stays at 4 in both forms. Data of 2 and 3 bytes
    // gets offsets 0 and 2.
    idx += BigEndian(offset, offset64 ? 8 : 4) + BigEndian(data.size(), 4);
    offset += data.size();
  }
  return idx;
}

std::string WriteStarDict(const TempDir& dir, const StarDictFiles& s) {
  std::string dict;
  for (const auto& [word, data] : s.entries) dict += data;
  const std::string idx = IdxBytes(s.entries, s.offset64);
  // The file size given here is that of the plain index, even when the index is then written
  // gzipped.
  std::string ifo = "StarDict's dict ifo file\nversion=" + std::string(s.offset64 ? "3.0.0" : "2.4.2") +
                    "\nbookname=" + s.bookname + "\nwordcount=" + std::to_string(s.entries.size()) +
                    "\nidxfilesize=" + std::to_string(idx.size()) + "\n";
  if (s.offset64) ifo += "idxoffsetbits=64\n";
  if (!s.types.empty()) ifo += "sametypesequence=" + s.types + "\n";
  if (!s.synonyms.empty()) ifo += "synwordcount=" + std::to_string(s.synonyms.size()) + "\n";
  // Appended as it is, so the extra lines must bring their own newlines.
  ifo += s.ifo_extra;
  dir.Write(s.name + (s.idx_gz ? ".idx.gz" : ".idx"), s.idx_gz ? Gzip(idx) : idx);
  dir.Write(s.name + (s.dictzip ? ".dict.dz" : ".dict"), s.dictzip ? Gzip(dict, true) : dict);
  if (!s.synonyms.empty()) {
    std::string syn;
    // The target counts from 0 in the order of `entries`.
    for (const auto& [word, target] : s.synonyms) syn += word + std::string(1, '\0') + BigEndian(target, 4);
    dir.Write(s.name + ".syn", syn);
  }
  return dir.Write(s.name + ".ifo", ifo);
}

std::string WriteDictd(const TempDir& dir, const DictdFiles& s) {
  std::string data;
  std::string index;
  const auto add = [&](const std::string& headword, const std::string& text) {
    // The offset is the data size before this text is appended, so the index line has to be built
    // first.
    index += headword + "\t" + DictdDigits(data.size()) + "\t" + DictdDigits(text.size()) + "\n";
    data += text;
  };
  if (!s.short_name.empty()) add("00-database-short", "00-database-short\n     " + s.short_name + "\n");
  // Written for every dictionary, so a test can check that such metadata does not become an entry.
  add("00-database-info", "This file was converted from the original database.\n");
  for (const auto& [headword, text] : s.entries) add(headword, text);
  dir.Write(s.name + (s.dictzip ? ".dict.dz" : ".dict"), s.dictzip ? Gzip(data, true) : data);
  return dir.Write(s.name + ".index", index);
}

}  // namespace quillix::import::testing
