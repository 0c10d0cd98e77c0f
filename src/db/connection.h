// The connection to one database file: one SQLite handle, or for a server a
// few, all opened together. A caller takes a free handle or waits until one
// is free; that wait ends early with the caller's context error. A running
// statement is interrupted once its context is done. Prepared statements
// are kept, per handle, until one of its statements fails.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/sqlite.h"

namespace quillix::db {

class Connection;
struct Handle;  // one SQLite handle of a connection and what it keeps

// An executing statement holding its connection. Destroying it resets the
// statement (closing the read cursor) and hands the connection on, unless
// it was started within a ReadTransaction, which holds the connection.
class Cursor {
 public:
  Cursor(Cursor&& other) noexcept;
  Cursor& operator=(Cursor&&) = delete;
  ~Cursor();

  // Steps to the next row: true at a row, false after the last one. An
  // interrupt caused by the context gives the context's error.
  Result<bool> Next();
  const sqlite::Statement& row() const { return *stmt_; }

 private:
  friend class Connection;
  friend class ReadTransaction;
  Cursor(Connection* conn, Handle* handle, sqlite::Statement* stmt, const Context* ctx, bool holds_connection)
      : conn_(conn), handle_(handle), stmt_(stmt), ctx_(ctx), holds_connection_(holds_connection) {}
  Connection* conn_;
  Handle* handle_;
  sqlite::Statement* stmt_;
  const Context* ctx_;
  bool holds_connection_;
};

// Statements started through a ReadTransaction read one state of the file
// (a writer cannot change it in between), and the connection stays held
// from the first to the last. A transaction per batch also saves SQLite's
// per-transaction work: taking and dropping the file lock and checking the
// file for changes and for a hot journal.
class ReadTransaction {
 public:
  // Prepares `sql` (or reuses the kept statement) and binds `args`.
  Result<Cursor> Start(const Context& ctx, std::string_view sql, std::span<const sqlite::Arg> args);

  // From here to the end of the transaction, pages read in file order are
  // read ahead (db/read_ahead.h): for scans over consecutive rows.
  void ReadAhead();

 private:
  friend class Connection;
  ReadTransaction(Connection* conn, Handle* handle) : conn_(conn), handle_(handle) {}
  Connection* conn_;
  Handle* handle_;
  bool read_ahead_ = false;
};

class Connection {
 public:
  // Opens `path` read-only, or as immutable (no locks, no -wal or -shm
  // files: for a file that nothing writes); the error is SQLite's.
  // `handles` handles (at least one) serve callers side by side. While a
  // statement waits for another process's lock, it retries until its
  // context is done.
  static Result<std::unique_ptr<Connection>> Open(const std::string& path, bool immutable = false,
                                                  std::size_t handles = 1);

  // Waits for the connection (bounded by ctx), prepares `sql` (or reuses the
  // kept statement) and binds `args`. `ctx` must outlive the cursor.
  Result<Cursor> Start(const Context& ctx, std::string_view sql, std::span<const sqlite::Arg> args);

  // Waits for the connection (bounded by ctx) and runs `body` within one
  // read transaction, ended before this returns; body's error is returned.
  Status Read(const Context& ctx, const std::function<Status(ReadTransaction&)>& body);

  // Waits for the connection (bounded by ctx) and hands its handle to `use`
  // for work that needs more than one statement, or none.
  Status Use(const Context& ctx, const std::function<void(sqlite3*)>& use);

  // Waits for running statements, finalizes the kept ones and closes every
  // handle; the first failure is returned.
  Status Close();

  // Caps SQLite's page cache of each handle at `kib` KiB, from its next
  // statement on (set then, within that statement's context, as it may read
  // the schema).
  void SetCacheKiB(int kib) { cache_kib_ = kib; }

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

 private:
  friend class Cursor;
  friend class ReadTransaction;
  Connection() = default;
  static Result<std::unique_ptr<Handle>> OpenHandle(const std::string& name, int flags);
  Result<Cursor> StartHeld(Handle& h, const Context& ctx, std::string_view sql,
                           std::span<const sqlite::Arg> args, bool holds_connection);
  Result<Handle*> Acquire(const Context& ctx);
  void Begin(Handle& h, const Context& ctx);
  void Release(Handle& h);

  std::mutex mu_;
  std::condition_variable freed_;
  // Guarded by mu_: every handle, those free for a caller, and whether
  // Close has run.
  std::vector<std::unique_ptr<Handle>> handles_;
  std::vector<Handle*> free_;
  bool closed_ = false;

  std::atomic<int> cache_kib_{0};  // a cache size for every handle (0: SQLite's own)
};

// Runs one statement on `conn` and hands every row to on_row (which returns
// a Status). Failures to wait, prepare, bind or take the first step are
// wrapped as "<what>: ..."; errors of later steps and of on_row come back
// unchanged. The cursor is closed before this returns.
template <class Source, class OnRow>
Status RunQuery(Source& conn, const Context& ctx, std::string_view what, std::string_view sql,
                std::span<const sqlite::Arg> args, OnRow&& on_row) {
  auto cursor = conn.Start(ctx, sql, args);
  if (!cursor) return Wrap(what, std::move(cursor.error()));
  for (bool first = true;; first = false) {
    auto more = cursor->Next();
    if (!more) return first ? Wrap(what, std::move(more.error())) : Fail(std::move(more.error()));
    if (!*more) return {};
    if (Status st = on_row(cursor->row()); !st) return st;
  }
}

}  // namespace quillix::db
