// A file written under a temporary name in its final directory and renamed
// into place only once it is complete, so a failed or cut-off write never
// leaves a truncated file where a good one was. While it is written, an
// interrupt, termination, hang-up or quit signal that ends the process
// removes the temporary file first (base/part_files.h), so that a download
// or an import cut short by the user leaves nothing behind. The temporary
// file is locked (flock) while its writer lives, so that a later writer can
// tell the part files of a killed one from those still being written.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix {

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
  // Flushes the file to disk, closes it and renames it to the final path,
  // replacing what is there: after a power loss the name never points at an
  // empty or partial file. With `sync_folder` the folder is flushed too, so
  // that the rename is durable; a caller that commits many files in one
  // folder calls SyncDirectory once after them instead.
  // With `replace` false an existing final path is left as it is and the
  // commit fails ("exists"): the check and the rename are one step, so of
  // two writers of one new file one fails instead of being replaced.
  Status Commit(bool sync_folder = true, bool replace = true);

  const std::string& final_path() const { return final_path_; }
  // Where the file is written until Commit (empty once committed).
  const std::string& temp_path() const { return temp_path_; }

 private:
  AtomicFile(std::string final_path, std::string temp_path, int fd, int slot);
  void Discard();

  std::string final_path_;
  std::string temp_path_;
  int fd_;
  int slot_;  // of the files removed on a signal while they are written
};

// Removes the part files in `dir` that no living writer holds (left by a
// process that was killed), except those too young to be locked yet.
void RemoveStalePartFiles(const std::string& dir);

// Flushes a folder, so that the renames in it so far survive a power loss.
// A file system that cannot sync a folder (EINVAL) is taken as done.
Status SyncDirectory(const std::string& dir);

}  // namespace quillix
