/*
 * Writes the local records one after another, then the central directory, then the end records,
 * all appended to a single string. Each item leaves one Written in a list, and the directory pass
 * reads checksum, sizes and offset back from there, so local and central headers agree even when
 * the checksum or size is false. An offset is the string's length at the moment a record begins.
 */
#include "zip_writer.h"

#include <zlib.h>

namespace quillix::testing {

namespace {

// Little-endian: 0x04034b50 in 4 bytes comes out as 50 4b 03 04, the "PK" mark of a local header.
void Put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Deflate(const std::string& data) {
  z_stream z{};
  // Negative window bits give raw deflate data without the zlib header and trailer, the form ZIP
  // stores.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Written {
  const ZipItem* item;
  std::uint32_t crc;
  std::uint64_t compressed;
  std::uint64_t offset;
  std::uint64_t size;  // as declared
};

std::string Zip64Extra(std::uint64_t size, std::uint64_t compressed, const std::uint64_t* offset) {
  std::string e;
  Put(e, 0x0001, 2);
  // Length of the fields that follow: two 8-byte values, or three with the offset that central
  // headers add.
  Put(e, offset ? 24 : 16, 2);
  Put(e, size, 8);
  Put(e, compressed, 8);
  if (offset) Put(e, *offset, 8);
  return e;
}

// The fields local and central headers share, from "version needed" on.
void Common(std::string& out, const Written& w, bool zip64, const std::string& extra) {
  Put(out, zip64 ? 45 : 20, 2);
  Put(out, 0, 2);  // flags
  Put(out, w.item->method, 2);
  Put(out, 0, 2);     // time
  Put(out, 0x21, 2);  // date: 1980-01-01
  Put(out, w.crc, 4);
  // All ones tells the reader to take the value from the ZIP64 extra field.
  Put(out, zip64 ? 0xFFFFFFFF : w.compressed, 4);
  Put(out, zip64 ? 0xFFFFFFFF : w.size, 4);
  Put(out, w.item->name.size(), 2);
  Put(out, extra.size(), 2);
}

}  // namespace

std::string BuildZip(const std::vector<ZipItem>& items, bool zip64) {
  std::string out;
  std::vector<Written> written;
  for (const auto& item : items) {
    if (item.record_of >= 0) {
      // The index counts items and must name an earlier one: at() throws for an item not yet
      // written. Checksum, sizes and offset are taken over; name, method, host and attributes come
      // from this item.
      Written w = written.at(static_cast<std::size_t>(item.record_of));
      w.item = &item;
      written.push_back(w);
      continue;
    }
    const std::string body = item.method == 8 ? Deflate(item.data) : item.data;
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
    if (item.bad_crc) crc ^= 1;
    Written w{&item, crc, body.size(), out.size(), item.declared_size.value_or(item.data.size())};
    const std::string extra = zip64 ? Zip64Extra(w.size, body.size(), nullptr) : "";
    Put(out, 0x04034b50, 4);
    Common(out, w, zip64, extra);
    out += item.name + extra + body;
    written.push_back(w);
  }
  const std::uint64_t cd_offset = out.size();
  for (const auto& w : written) {
    const std::string extra = zip64 ? Zip64Extra(w.size, w.compressed, &w.offset) : "";
    Put(out, 0x02014b50, 4);
    Put(out, (std::uint32_t{w.item->host} << 8) | 45, 2);
    Common(out, w, zip64, extra);
    Put(out, 0, 2);  // comment length
    Put(out, 0, 2);  // disk
    Put(out, 0, 2);  // internal attributes
    Put(out, w.item->external_attributes, 4);
    Put(out, zip64 ? 0xFFFFFFFF : w.offset, 4);
    out += w.item->name + extra;
  }
  const std::uint64_t cd_size = out.size() - cd_offset;
  if (zip64) {
    const std::uint64_t eocd64 = out.size();
    Put(out, 0x06064b50, 4);
    // Size of the rest of this record: 56 bytes less the 12 of the signature and this field.
    Put(out, 44, 8);
    Put(out, 45, 2);
    Put(out, 45, 2);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, written.size(), 8);
    Put(out, written.size(), 8);
    Put(out, cd_size, 8);
    Put(out, cd_offset, 8);
    // The locator, which holds the offset of the record above; readers look for it just before the
    // end record that follows.
    Put(out, 0x07064b50, 4);
    Put(out, 0, 4);
    Put(out, eocd64, 8);
    Put(out, 1, 4);
  }
  Put(out, 0x06054b50, 4);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, zip64 ? 0xFFFF : written.size(), 2);
  Put(out, zip64 ? 0xFFFF : written.size(), 2);
  Put(out, zip64 ? 0xFFFFFFFF : cd_size, 4);
  Put(out, zip64 ? 0xFFFFFFFF : cd_offset, 4);
  Put(out, 0, 2);
  return out;
}

}  // namespace quillix::testing
