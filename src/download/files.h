// The files a download writes: the output directory and the names
// downloaded data may give the files in it (each is written as a
// base/atomic_file.h AtomicFile).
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

}  // namespace quillix::download
