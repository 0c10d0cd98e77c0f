// A thin RAII layer over the SQLite C API: a database handle, a prepared
// statement, positional text/integer arguments and typed column reads.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace quillix::db::sqlite {

// One positional statement argument, bound as TEXT or INTEGER.
using Arg = std::variant<std::string, std::int64_t>;

// The connection's current error text (sqlite3_errmsg).
Error LastError(sqlite3* db);

// The first row of `sql` (no arguments), each column as text (NULL as
// empty), appended to `out`; false when the statement fails or has no row.
// For the checks of a file's schema and settings, outside any context.
bool FirstRowText(sqlite3* db, const char* sql, std::vector<std::string>& out);

// Whether a declared column type gives TEXT affinity, by SQLite's rules:
// only a type naming CHAR, CLOB or TEXT (and not INT) does.
bool HasTextAffinity(std::string_view declared);

// Makes the process-wide settings of SQLite, once, before it first
// initialises; whatever may initialise it (opening, registering a VFS)
// calls this first.
void ConfigureProcess();

// Runs one or more statements that return no rows (sqlite3_exec).
Status Exec(sqlite3* db, const std::string& sql);

// Virtual-machine steps between two looks at the context of a running
// statement: frequent enough to stop within well under a millisecond, rare
// enough to cost nothing measurable.
inline constexpr int kProgressSteps = 1000;

// Interrupts every statement later run on `db` (SQLITE_INTERRUPT) once
// `ctx` is done; `ctx` must outlive the connection.
void InterruptWhenDone(sqlite3* db, const Context& ctx);

// An open database connection; closed on destruction.
class Database {
 public:
  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;

  // sqlite3_open_v2 on the plain path (no URI form), through the named VFS
  // or the default one. Failure carries SQLite's message, e.g. "unable to
  // open database file".
  static Result<Database> Open(const std::string& path, int flags, const char* vfs = nullptr);

  sqlite3* get() const { return db_; }
  // Closes the connection; the statements on it must be finalized first.
  Status Close();

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// A prepared statement; finalized on destruction.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;

  // sqlite3_prepare_v3 with the given SQLITE_PREPARE_* flags.
  static Result<Statement> Prepare(sqlite3* db, std::string_view sql, unsigned flags);

  // Binds args to the positional parameters 1..n.
  Status Bind(std::span<const Arg> args);
  // Advances: true at a row, false when done. Errors carry the raw SQLite
  // result code in `code` so callers can tell an interrupt apart.
  struct StepError {
    int code;
    Error error;
  };
  std::expected<bool, StepError> Step();
  // Rewinds and clears the bindings, releasing the read cursor.
  void Reset();
  // Runs a statement that returns no rows and rewinds it; the bindings stay.
  Status StepDone();

  // Column reads of the current row. NULL (and, for Int64, anything that is
  // not an integer) fails with a text naming the column.
  Status TextInto(int col, std::string& out) const;
  // The column's text without a copy, valid until the next step or read of
  // the column; fails as TextInto does.
  Result<std::string_view> Text(int col) const;
  Result<std::int64_t> Int64(int col) const;

  sqlite3_stmt* get() const { return stmt_; }

 private:
  explicit Statement(sqlite3_stmt* s) : stmt_(s) {}
  Error ColumnError(int col, std::string_view what) const;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace quillix::db::sqlite
