// Builds ZIP archives byte by byte for the extraction tests, including the
// odd ones real tools refuse to make (bad CRC, hostile names, ZIP64 fields).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillix::testing {

struct ZipItem {
  std::string name;
  std::string data;
  std::uint16_t method = 0;  // 0 stored, 8 deflated, other values are written as stored bytes
  std::uint8_t host = 3;     // Unix
  std::uint32_t external_attributes = 0100644u << 16;
  bool bad_crc = false;
  // The uncompressed size the headers declare, when not the data's own.
  std::optional<std::uint64_t> declared_size = std::nullopt;
  // When set, no local record is written for this item: its central entry
  // points at the record of the item at that index, as hostile archives do.
  int record_of = -1;
};

// With zip64, every header carries ZIP64 sizes and offsets and the archive
// ends with the ZIP64 end records.
std::string BuildZip(const std::vector<ZipItem>& items, bool zip64 = false);

}  // namespace quillix::testing
