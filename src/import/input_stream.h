// Sequential reading of an input file, gunzipped on the way when it starts
// with the gzip signature (.gz files, and dictzip's .dz, which is gzip with
// a chunk table in its header). The file's bytes go to the progress bar as
// they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"

namespace quillix::import {

class InputStream {
 public:
  // Fails with "open FILE: reason".
  static Result<InputStream> Open(const std::string& path, ProgressBar* progress = nullptr);
  // The same over bytes in memory (tests, fuzzing); `name` stands for the
  // file in errors.
  static InputStream FromMemory(std::string_view data, std::string name);

  InputStream(InputStream&&) noexcept;
  InputStream& operator=(InputStream&&) noexcept;
  ~InputStream();

  enum class Until { kFound, kEnd, kTooLong };
  // Appends the bytes up to the next `delim` to `out` and consumes the
  // delimiter. kEnd: the input ended first and `out` got what was left;
  // kTooLong: more than `max` bytes came without the delimiter (`out` got
  // the first `max`).
  Result<Until> ReadUntil(char delim, std::size_t max, std::string& out);
  // Appends up to `n` bytes to `out`; fewer only at the end of the input.
  Result<std::size_t> Read(std::size_t n, std::string& out);

  // The file as given, for messages.
  const std::string& name() const;
  bool gzip() const;
  // Bytes delivered so far (after gunzipping).
  std::uint64_t position() const;

 private:
  struct State;
  explicit InputStream(std::unique_ptr<State> state);
  Result<bool> Fill();
  Result<bool> FillGzip();
  Result<std::size_t> ReadRaw(char* dst, std::size_t n);
  Error Failure(std::string_view what) const;

  std::unique_ptr<State> s_;
};

}  // namespace quillix::import
