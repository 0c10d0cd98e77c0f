// The saved archive: where each entry of the ZIP file lies, read from its
// end records, central directory and local headers independently of the ZIP
// library that unpacks the entries, and the unpacking of its databases. An
// archive whose entries share bytes (twenty central directory entries
// pointing at one 1 MiB record unpack twenty copies of it) is refused before
// anything is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "download/module_api.h"

namespace quillix::download {

struct ExtractResult {
  int count = 0;  // databases completed, also when `status` is a failure
  Status status;
};

// Extracts every ".db" entry (stored or deflated) of the archive into
// `out_dir`, flattened to the last element of its name (see
// DatabaseFileName); directories and other files are skipped. Each file is
// written under a temporary name and renamed into place once its data and
// CRC-32 have checked out, so a failing entry leaves any earlier file of that
// name intact. A cancelled `ctx` stops the copy with its error.
ExtractResult ExtractDbFiles(const QxDownloadModule& m, const Context& ctx, const std::string& archive,
                             const std::string& out_dir);

// Random access to an archive's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; fails when that reaches past the end.
  virtual Status ReadAt(std::uint64_t offset, std::span<char> out) = 0;
};

struct ZipRecord {
  std::string name;  // as stored in the central directory
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t start = 0;  // the local header
  std::uint64_t end = 0;    // past the compressed data
};

struct ZipLayout {
  std::uint64_t directory_start = 0;  // the central directory
  std::uint64_t directory_end = 0;
  std::vector<ZipRecord> entries;  // in central directory order
};

// Reads the layout. Fails when the archive has no end of central directory
// record, or more than one that a reader could take for it (the archive
// would read two ways), or when a record, an entry or a local header is
// damaged or lies outside the archive.
Result<ZipLayout> ReadZipLayout(ByteSource& source);

// Fails when two entries (each from its local header to the end of its
// data) share a byte, or an entry reaches into the central directory.
Status CheckEntriesApart(const ZipLayout& layout);

}  // namespace quillix::download
