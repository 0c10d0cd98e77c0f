// The data part of a dictionary (StarDict's .dict, dictd's .dict), read at
// the offsets its index gives. A compressed file (.dz, or any gzip) is
// unpacked once: into memory up to kMaxDataInMemory, into an unnamed
// temporary file beyond that, so that memory stays bounded whatever its
// size and nothing is left behind however the program ends. The progress
// bar counts the compressed bytes as they are unpacked.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "base/progress.h"

namespace quillix::import {

class DataFile {
 public:
  // `scratch_dir` holds the unpacked copy of a compressed file. Fails with
  // the file's name: it cannot be opened, its gzip data are broken, or it
  // unpacks to more than kMaxDataBytes.
  static Result<DataFile> Open(const std::string& path, const std::string& scratch_dir,
                               ProgressBar* progress = nullptr);

  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&&) = delete;
  ~DataFile();

  // Bytes of (unpacked) data.
  std::uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

  // Replaces `out` with the bytes [offset, offset + length), which the
  // caller has checked against size(). Reads go through a window of the
  // file, as entries mostly come in the order of their data.
  Status Read(std::uint64_t offset, std::uint64_t length, std::string& out);

 private:
  DataFile(std::string path, int fd, std::uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}

  Status ReadAt(std::uint64_t offset, std::uint64_t length, char* out) const;

  std::string path_;
  int fd_;
  std::uint64_t size_;
  std::string window_;
  std::uint64_t window_at_ = 0;
  std::string memory_;  // the unpacked data when small enough (then fd_ < 0)
};

}  // namespace quillix::import
