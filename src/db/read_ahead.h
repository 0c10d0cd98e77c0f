// Read-ahead for scans that read a database file in file order. SQLite
// reads one page per system call; a pass over consecutive rows of a table
// reads its leaf pages one after another, so a connection opened through
// ReadAheadVfs can, while read-ahead is on, read the next pages with the
// one it is asked for and hand them out from memory. Reads that do not
// follow each other are passed on unchanged.
//
// What was read ahead is kept only while SQLite keeps the file locked in the
// same way: every lock, unlock or shared-memory lock change drops it, as
// does turning read-ahead off, so no page outlives the read transaction
// that read it. A file that shrinks under the reader gets the short read
// SQLite expects, never memory past the file's end.
#pragma once

#include <sqlite3.h>

namespace quillix::db {

// The name of the VFS (the default one, with read-ahead for the main
// database file), registered on first use. Makes SQLite's process settings
// first (sqlite::ConfigureProcess).
const char* ReadAheadVfs();

// Turns read-ahead on or off for the main database of `db`; off drops what
// was read ahead. Does nothing on a connection of another VFS.
void SetReadAhead(sqlite3* db, bool on);

}  // namespace quillix::db
