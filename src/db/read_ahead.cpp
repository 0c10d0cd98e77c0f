#include "db/read_ahead.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "db/sqlite.h"

namespace quillix::db {

namespace {

// The file-control opcode that turns read-ahead on (argument: int 1) or
// off (0); other VFSs answer it SQLITE_NOTFOUND.
constexpr int kReadAheadOpcode = 0x51584152;
// The most read at once, and the first read-ahead of a scan: small, so that
// two pages that merely happen to follow each other cost little.
constexpr int kMaxBlock = 64 * 1024;
constexpr int kFirstBlockPages = 4;
// A read still counts as following the one before when it skips at most
// this many pages (an overflow or interior page between two leaves).
constexpr int kMaxSkippedPages = 3;

sqlite3_vfs* base_vfs = nullptr;  // the default VFS, set once at registration

// The main database file: our methods, the default VFS's file behind them.
// It lives in memory SQLite allocates (szOsFile), set up in Open.
struct File {
  sqlite3_file io;
  sqlite3_file* real;
  bool on;
  sqlite3_int64 size;    // the file's size when first read ahead; -1: not asked
  char* block;           // kMaxBlock bytes once read ahead, else null
  sqlite3_int64 offset;  // the file offset of block[0]
  int filled;            // bytes of block that hold the file; 0: none
  sqlite3_int64 next;    // the offset just after the last read; -1: none
  int window;            // bytes the next read-ahead reads; 0: the first one's
  bool used;             // whether a read was served from block after its first page
};

constexpr int kRealOffset = static_cast<int>((sizeof(File) + 7) & ~std::size_t{7});

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
const sqlite3_io_methods* Real(sqlite3_file* f) { return Of(f)->real->pMethods; }

// Whatever changes how SQLite holds the file ends what was read ahead.
void Drop(File* f) {
  f->filled = 0;
  f->next = -1;
}

void TurnOff(File* f) {
  Drop(f);
  sqlite3_free(f->block);
  f->block = nullptr;
  f->on = false;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  File* f = Of(file);
  if (!f->on || amount <= 0 || amount > kMaxBlock / 2) return Real(file)->xRead(f->real, out, amount, offset);
  if (f->filled > 0 && offset >= f->offset && offset + amount <= f->offset + f->filled) {
    std::memcpy(out, f->block + (offset - f->offset), static_cast<std::size_t>(amount));
    f->next = offset + amount;
    f->used = true;
    return SQLITE_OK;
  }
  const sqlite3_int64 skip = sqlite3_int64{kMaxSkippedPages} * amount;
  const auto follows = [&](sqlite3_int64 end) { return end >= 0 && offset >= end && offset - end <= skip; };
  const bool in_order = follows(f->next) || (f->filled > 0 && follows(f->offset + f->filled));
  f->next = offset + amount;
  if (in_order && f->size < 0 && Real(file)->xFileSize(f->real, &f->size) != SQLITE_OK) f->size = 0;
  // A block that served no read beyond its first page ends the ramp: reads
  // that merely land near each other (rows scattered over the table) read
  // a small block each, never the largest.
  const bool ramp = f->window > 0 && (f->filled == 0 || f->used);
  const int window = ramp ? f->window : kFirstBlockPages * amount;
  const sqlite3_int64 want = std::min<sqlite3_int64>(std::min(window, kMaxBlock), f->size - offset);
  // Out of order, or near the end of the file: read as asked, so that a
  // short read is SQLite's own.
  if (!in_order || want < amount) return Real(file)->xRead(f->real, out, amount, offset);
  if (f->block == nullptr && (f->block = static_cast<char*>(sqlite3_malloc(kMaxBlock))) == nullptr)
    return Real(file)->xRead(f->real, out, amount, offset);
  f->filled = 0;
  if (Real(file)->xRead(f->real, f->block, static_cast<int>(want), offset) != SQLITE_OK)
    return Real(file)->xRead(f->real, out, amount, offset);  // the file shrank, or failed
  f->offset = offset;
  f->filled = static_cast<int>(want);
  f->used = false;
  f->window = std::min(window * 2, kMaxBlock);
  std::memcpy(out, f->block, static_cast<std::size_t>(amount));
  return SQLITE_OK;
}

int FileControl(sqlite3_file* file, int op, void* arg) {
  File* f = Of(file);
  if (op != kReadAheadOpcode) return Real(file)->xFileControl(f->real, op, arg);
  TurnOff(f);
  if (*static_cast<int*>(arg) != 0) {
    f->on = true;
    f->size = -1;
    f->window = 0;
  }
  return SQLITE_OK;
}

int Close(sqlite3_file* file) {
  TurnOff(Of(file));
  return Real(file)->xClose(Of(file)->real);
}

int Lock(sqlite3_file* file, int level) {
  Drop(Of(file));
  return Real(file)->xLock(Of(file)->real, level);
}

int Unlock(sqlite3_file* file, int level) {
  Drop(Of(file));
  return Real(file)->xUnlock(Of(file)->real, level);
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  Drop(Of(file));
  return Real(file)->xShmLock(Of(file)->real, offset, n, flags);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  Drop(Of(file));
  return Real(file)->xWrite(Of(file)->real, data, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  Drop(Of(file));
  return Real(file)->xTruncate(Of(file)->real, size);
}

// The methods of version 3 (shared memory, memory mapping), all passed on;
// the default VFS has them.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    [](sqlite3_file* f, int flags) { return Real(f)->xSync(Of(f)->real, flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->xFileSize(Of(f)->real, size); },
    Lock,
    Unlock,
    [](sqlite3_file* f, int* out) { return Real(f)->xCheckReservedLock(Of(f)->real, out); },
    FileControl,
    [](sqlite3_file* f) { return Real(f)->xSectorSize(Of(f)->real); },
    [](sqlite3_file* f) { return Real(f)->xDeviceCharacteristics(Of(f)->real); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      return Real(f)->xShmMap(Of(f)->real, region, size, extend, out);
    },
    ShmLock,
    [](sqlite3_file* f) { Real(f)->xShmBarrier(Of(f)->real); },
    [](sqlite3_file* f, int remove) { return Real(f)->xShmUnmap(Of(f)->real, remove); },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
      return Real(f)->xFetch(Of(f)->real, offset, amount, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* p) { return Real(f)->xUnfetch(Of(f)->real, offset, p); },
};

// Main database files get read-ahead; every other file (journal, WAL,
// temporary) is the default VFS's own, opened in place.
int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) return base_vfs->xOpen(base_vfs, name, file, flags, out_flags);
  File* f = Of(file);
  *f = File{};
  f->io.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  f->real->pMethods = nullptr;
  f->next = -1;
  const int rc = base_vfs->xOpen(base_vfs, name, f->real, flags, out_flags);
  if (f->real->pMethods == nullptr) return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  if (rc != SQLITE_OK || f->real->pMethods->iVersion < 3) {
    f->real->pMethods->xClose(f->real);
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  f->io.pMethods = &kMethods;
  return SQLITE_OK;
}

}  // namespace

const char* ReadAheadVfs() {
  static const char* const name = [] {
    sqlite::ConfigureProcess();
    base_vfs = sqlite3_vfs_find(nullptr);
    // Everything but opening a file is the default VFS's, with its own
    // handle (its functions may read their VFS's data).
    static sqlite3_vfs vfs{};
    vfs.iVersion = 3;
    vfs.szOsFile = kRealOffset + base_vfs->szOsFile;
    vfs.mxPathname = base_vfs->mxPathname;
    vfs.zName = "quillix-read-ahead";
    vfs.xOpen = Open;
    vfs.xDelete = [](sqlite3_vfs*, const char* path, int sync) {
      return base_vfs->xDelete(base_vfs, path, sync);
    };
    vfs.xAccess = [](sqlite3_vfs*, const char* path, int flags, int* out) {
      return base_vfs->xAccess(base_vfs, path, flags, out);
    };
    vfs.xFullPathname = [](sqlite3_vfs*, const char* path, int n, char* out) {
      return base_vfs->xFullPathname(base_vfs, path, n, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs*, const char* path) { return base_vfs->xDlOpen(base_vfs, path); };
    vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { base_vfs->xDlError(base_vfs, n, out); };
    vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
      return base_vfs->xDlSym(base_vfs, handle, symbol);
    };
    vfs.xDlClose = [](sqlite3_vfs*, void* handle) { base_vfs->xDlClose(base_vfs, handle); };
    vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return base_vfs->xRandomness(base_vfs, n, out); };
    vfs.xSleep = [](sqlite3_vfs*, int micros) { return base_vfs->xSleep(base_vfs, micros); };
    vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return base_vfs->xCurrentTime(base_vfs, out); };
    vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
      return base_vfs->xGetLastError(base_vfs, n, out);
    };
    vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
      return base_vfs->xCurrentTimeInt64(base_vfs, out);
    };
    vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
      return base_vfs->xSetSystemCall(base_vfs, name, call);
    };
    vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) {
      return base_vfs->xGetSystemCall(base_vfs, name);
    };
    vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) {
      return base_vfs->xNextSystemCall(base_vfs, name);
    };
    sqlite3_vfs_register(&vfs, /*makeDflt=*/0);
    return vfs.zName;
  }();
  return name;
}

void SetReadAhead(sqlite3* db, bool on) {
  int arg = on ? 1 : 0;
  sqlite3_file_control(db, "main", kReadAheadOpcode, &arg);
}

}  // namespace quillix::db
