#include "db/connection.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "db/db_file.h"
#include "db/read_ahead.h"

namespace quillix::db {

namespace {

// A waiter re-checks its context at least this often, so a cancel (which
// comes with no wake-up of its own) is noticed promptly.
constexpr auto kWaitSlice = std::chrono::milliseconds(5);

// A statement that meets another process's lock sleeps this long (less when
// its deadline is nearer) before SQLite tries again.
constexpr auto kBusySlice = std::chrono::milliseconds(5);

// The error of a step or prepare that failed: the context's when the
// context ended it (an interrupt, or a lock we stopped waiting for).
Error StepFailure(int code, Error error, const Context& ctx) {
  if (code == SQLITE_INTERRUPT || code == SQLITE_BUSY)
    if (auto e = ctx.Err()) return std::move(*e);
  return error;
}

}  // namespace

Cursor::Cursor(Cursor&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      stmt_(other.stmt_),
      ctx_(other.ctx_),
      holds_connection_(other.holds_connection_) {}

Cursor::~Cursor() {
  if (conn_ == nullptr) return;
  if (stmt_ != nullptr) stmt_->Reset();
  if (holds_connection_) conn_->Release();
}

Result<bool> Cursor::Next() {
  auto more = stmt_->Step();
  if (more) return *more;
  conn_->AfterFailure(more.error().code);
  return Fail(StepFailure(more.error().code, std::move(more.error().error), *ctx_));
}

Result<std::unique_ptr<Connection>> Connection::Open(const std::string& path, bool immutable) {
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
  auto db = sqlite::Database::Open(immutable ? ImmutableUri(path) : path, flags, ReadAheadVfs());
  if (!db) return Fail(std::move(db.error()));
  std::unique_ptr<Connection> conn(new Connection());
  conn->db_ = std::move(*db);
  sqlite3_progress_handler(conn->db_.get(), sqlite::kProgressSteps, &Connection::OnProgress, conn.get());
  sqlite3_busy_handler(conn->db_.get(), &Connection::OnBusy, conn.get());
  return conn;
}

Connection::~Connection() { (void)Close(); }

int Connection::OnProgress(void* self) {
  const Context* ctx = static_cast<Connection*>(self)->active_;
  return ctx != nullptr && ctx->Done() ? 1 : 0;
}

int Connection::OnBusy(void* self, int /*attempts*/) {
  const Context* ctx = static_cast<Connection*>(self)->active_;
  if (ctx == nullptr || ctx->Done()) return 0;
  auto slice = std::chrono::duration_cast<Context::Clock::duration>(kBusySlice);
  if (auto d = ctx->Deadline()) slice = std::min(slice, *d - Context::Clock::now());
  if (slice > Context::Clock::duration::zero()) std::this_thread::sleep_for(slice);
  return ctx->Done() ? 0 : 1;
}

// SQLite gives up on the busy handler for good once it has said no (the
// previous holder's context ended): each holder starts it afresh.
void Connection::Begin(const Context& ctx) {
  active_ = &ctx;
  sqlite3_busy_handler(db_.get(), &Connection::OnBusy, this);
  // Tried again by the next holder if it fails; a broken or locked file
  // then fails the statement that follows with its own error.
  if (const int kib = cache_kib_.load(std::memory_order_relaxed); kib > 0) {
    const std::string pragma = "PRAGMA cache_size = -" + std::to_string(kib);
    if (sqlite3_exec(db_.get(), pragma.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
      cache_kib_.store(0, std::memory_order_relaxed);
  }
}

// A file that changed under us (truncated, rewritten in place) fails our
// fixed statements as they are prepared or run, and SQLite may keep failing
// on the pages and schema it cached from the broken state even once the
// file is whole again. After any failure but our own interrupt or lock wait,
// the connection therefore drops its kept statements and cached pages when
// it is handed back, so that the next statement reads the file afresh.
void Connection::AfterFailure(int code) {
  if ((code & 0xff) != SQLITE_INTERRUPT && (code & 0xff) != SQLITE_BUSY) drop_cache_ = true;
}

Status Connection::Acquire(const Context& ctx) {
  if (auto e = ctx.Err()) return Fail(std::move(*e));
  std::unique_lock lock(mu_);
  while (busy_) {
    auto wake = Context::Clock::now() + kWaitSlice;
    if (auto d = ctx.Deadline(); d && *d < wake) wake = *d;
    freed_.wait_until(lock, wake);
    if (!busy_) break;
    if (auto e = ctx.Err()) return Fail(std::move(*e));
  }
  busy_ = true;
  return {};
}

void Connection::Release() {
  active_ = nullptr;
  if (drop_cache_) {
    drop_cache_ = false;
    statements_.clear();
    if (db_.get() != nullptr) sqlite3_db_release_memory(db_.get());
  }
  {
    std::lock_guard lock(mu_);
    busy_ = false;
  }
  freed_.notify_one();
}

Result<sqlite::Statement*> Connection::Prepared(std::string_view sql) {
  if (auto it = statements_.find(sql); it != statements_.end()) return &it->second;
  auto stmt = sqlite::Statement::Prepare(db_.get(), sql, SQLITE_PREPARE_PERSISTENT);
  if (!stmt) return Fail(std::move(stmt.error()));
  return &statements_.emplace(std::string(sql), std::move(*stmt)).first->second;
}

Result<Cursor> Connection::Start(const Context& ctx, std::string_view sql,
                                 std::span<const sqlite::Arg> args) {
  if (Status st = Acquire(ctx); !st) return Fail(std::move(st.error()));
  return StartHeld(ctx, sql, args, /*holds_connection=*/true);
}

Result<Cursor> ReadTransaction::Start(const Context& ctx, std::string_view sql,
                                      std::span<const sqlite::Arg> args) {
  return conn_->StartHeld(ctx, sql, args, /*holds_connection=*/false);
}

void ReadTransaction::ReadAhead() {
  if (read_ahead_ || conn_->db_.get() == nullptr) return;
  SetReadAhead(conn_->db_.get(), true);
  read_ahead_ = true;
}

// The connection is held by the caller; a cursor that holds it hands it back
// on every way out.
Result<Cursor> Connection::StartHeld(const Context& ctx, std::string_view sql,
                                     std::span<const sqlite::Arg> args, bool holds_connection) {
  Cursor cursor(this, nullptr, &ctx, holds_connection);
  if (db_.get() == nullptr) return Fail("sql: database is closed");
  Begin(ctx);  // preparing may read the schema and so wait for a lock
  auto stmt = Prepared(sql);
  if (!stmt) {
    const int code = sqlite3_errcode(db_.get());
    AfterFailure(code);
    return Fail(StepFailure(code, std::move(stmt.error()), ctx));
  }
  cursor.stmt_ = *stmt;
  if (Status st = cursor.stmt_->Bind(args); !st) return Fail(std::move(st.error()));
  return cursor;
}

Status Connection::Read(const Context& ctx, const std::function<Status(ReadTransaction&)>& body) {
  if (Status st = Acquire(ctx); !st) return st;
  Status st = Fail("sql: database is closed");
  if (sqlite3* db = db_.get(); db != nullptr) {
    // BEGIN takes no lock yet: the first statement does, with its context.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
      st = Fail(sqlite::LastError(db));
    } else {
      ReadTransaction tx(this);
      st = body(tx);
      if (tx.read_ahead_) SetReadAhead(db, false);
      // A failed statement may have ended the transaction already.
      if (!sqlite3_get_autocommit(db) && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  Release();
  return st;
}

Status Connection::Use(const Context& ctx, const std::function<void(sqlite3*)>& use) {
  if (Status st = Acquire(ctx); !st) return st;
  if (db_.get() != nullptr) {
    Begin(ctx);  // a lock of another process is waited for within ctx
    use(db_.get());
  }
  const bool open = db_.get() != nullptr;
  Release();
  if (!open) return Fail("sql: database is closed");
  return {};
}

Status Connection::Close() {
  if (Status st = Acquire(Context::Background()); !st) return st;
  statements_.clear();
  Status st = db_.Close();
  Release();
  return st;
}

}  // namespace quillix::db
