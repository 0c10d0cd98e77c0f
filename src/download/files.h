// The files a download writes: the output directory, the names downloaded
// data may give the files in it, and files written under a temporary name
// and renamed into place only once complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::download {

// The output directory:

// The --out value trimmed ("." when blank), made absolute against the working
// directory with "." and ".." resolved, created with every missing parent
// (mode 0755 before the file-creation mask). An existing directory is accepted.
Result<std::string> EnsureDir(std::string_view out);

// Which names downloaded data may give the files it becomes. Every name
// returned here is one plain element, so joined to the output directory it
// lands directly inside it:

// The file name an archive entry is extracted to: the last element of its
// name (slash and backslash both separate, trailing separators are ignored, a
// leading drive designator such as "C:" is dropped), letter case kept.
// nullopt when that element does not end with ".db" in any case.
std::optional<std::string> DatabaseFileName(std::string_view entry_name);

// True when a central-directory entry stands for a directory: a name ending
// in "/", the MS-DOS directory attribute for MS-DOS, NTFS and VFAT hosts, or
// the directory file type for Unix and OS X hosts.
bool IsDirectoryEntry(std::string_view entry_name, std::uint8_t host_system,
                      std::uint32_t external_attributes);

// The file name the archive is saved under: the asset's name itself when it
// is a plain file name that ends in ".zip" (any case) and is not hidden: no
// slash, backslash or NUL, no leading ".". nullopt for any other name.
std::optional<std::string> ArchiveFileName(std::string_view asset_name);

// A file written under a temporary name in its final directory and renamed
// into place only once it is complete, so a failed or cut-off write never
// leaves a truncated file where a good one was. While it is written, an
// interrupt, termination, hang-up or quit signal that ends the process
// removes the temporary file first, so that a download or an import cut
// short by the user leaves nothing behind.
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
  Status Commit(bool sync_folder = true);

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

// Flushes a folder, so that the renames in it so far survive a power loss.
// A file system that cannot sync a folder (EINVAL) is taken as done.
Status SyncDirectory(const std::string& dir);

}  // namespace quillix::download
