// A file written under a temporary name in its final directory and renamed
// into place only once it is complete, so a failed or cut-off write never
// leaves a truncated file where a good one was, nor (for the signals of
// part_files.h) the temporary file.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::download {

class AtomicFile {
 public:
  // Creates the temporary file beside `final_path`, with the mode a new file
  // gets (0666 less the file-creation mask).
  static Result<AtomicFile> Create(std::string final_path);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~AtomicFile();

  Status Write(std::string_view bytes);
  // Flushes what was written to the file, through any descriptor, to the disk.
  Status Sync();
  // Closes the file and renames it to the final path, replacing what is there.
  Status Commit();

  const std::string& final_path() const { return final_path_; }
  // Where the file is written until Commit (empty once committed).
  const std::string& temp_path() const { return temp_path_; }

 private:
  AtomicFile(std::string final_path, std::string temp_path, int fd, int slot);
  void Discard();

  std::string final_path_;
  std::string temp_path_;
  int fd_;
  int slot_;  // of part_files.h: removed on a signal while it is written
};

}  // namespace quillix::download
