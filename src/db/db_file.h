// What the store checks of a database file before SQLite opens it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillix::db {

struct DatabaseFile {
  // A WAL-mode database whose write-ahead log holds no frame: there is
  // nothing to replay, so it can be read as it stands, without the -wal and
  // -shm files SQLite would otherwise create (and could not create in a
  // folder we may not write).
  bool immutable = false;
};

// Refuses a path that is not a regular file (links followed): opening a FIFO
// or a device would block or read endless data, and a directory is no
// database. The same for a -wal, -shm or -journal file beside it, which
// SQLite opens too. The error names what is wrong ("is a directory", "not a
// regular file"); files that cannot be read are left to SQLite to report.
Result<DatabaseFile> InspectDatabaseFile(const std::string& path);

// What one stat of a database file and one of its write-ahead log show:
// equal stamps mean an unchanged file, as far as its times can tell. A file
// replaced by rename has another identity; one written in place (a commit
// to the file or to its log) another size or times, as long as the write
// falls in a later tick of the file system's clock than the newest
// modification time in the stamp. So a stamp taken within kFileTimeTick of
// that time may miss a change made right after it (see settled_at).
struct FileStamp {
  struct Part {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0, ctime_ns = 0;  // ctime: of the database file only
    bool operator==(const Part&) const = default;
  };
  Part db, wal;
  bool operator==(const FileStamp&) const = default;

  // From when on a change shows in a later stamp even if it came right
  // after this one was taken: a tick after the newest modification time.
  std::chrono::system_clock::time_point settled_at() const;
};

// Covers the coarse clocks of local file systems (a few ms) and those that
// keep whole seconds.
inline constexpr std::chrono::seconds kFileTimeTick{1};

// The stamp of `path` now; a missing file (or log) is a part not present.
FileStamp StampDatabaseFile(const std::string& path);

// The URI that opens `path` read as immutable ("file:...?immutable=1"),
// with the characters a URI path gives a meaning to escaped.
std::string ImmutableUri(std::string_view path);

}  // namespace quillix::db
