#include "db/connection.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_map>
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

struct Handle {
  struct SqlHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // Touched only by the caller that holds the handle.
  sqlite::Database db;
  std::unordered_map<std::string, sqlite::Statement, SqlHash, std::equal_to<>> statements;
  const Context* active = nullptr;
  bool drop_cache = false;  // after a failure: see AfterFailure
  int cache_kib = 0;        // the cache size set last (0: SQLite's own)

  Result<sqlite::Statement*> Prepared(std::string_view sql);
  void AfterFailure(int code);
  static int OnProgress(void* self);
  static int OnBusy(void* self, int attempts);
};

Cursor::Cursor(Cursor&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      handle_(other.handle_),
      stmt_(other.stmt_),
      ctx_(other.ctx_),
      holds_connection_(other.holds_connection_) {}

Cursor::~Cursor() {
  if (conn_ == nullptr) return;
  if (stmt_ != nullptr) stmt_->Reset();
  if (holds_connection_) conn_->Release(*handle_);
}

Result<bool> Cursor::Next() {
  auto more = stmt_->Step();
  if (more) return *more;
  handle_->AfterFailure(more.error().code);
  return Fail(StepFailure(more.error().code, std::move(more.error().error), *ctx_));
}

Result<std::unique_ptr<Connection>> Connection::Open(const std::string& path, bool immutable,
                                                     std::size_t handles) {
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
  std::unique_ptr<Connection> conn(new Connection());
  const std::string name = immutable ? ImmutableUri(path) : path;
  // All at once: a handle opened later could find another file under the
  // path (one renamed over it) and read other rows than its siblings.
  for (std::size_t i = 0; i < std::max<std::size_t>(1, handles); ++i) {
    auto h = OpenHandle(name, flags);
    if (!h) return Fail(std::move(h.error()));
    conn->free_.push_back(h->get());
    conn->handles_.push_back(std::move(*h));
  }
  return conn;
}

Result<std::unique_ptr<Handle>> Connection::OpenHandle(const std::string& name, int flags) {
  auto db = sqlite::Database::Open(name, flags, ReadAheadVfs());
  if (!db) return Fail(std::move(db.error()));
  auto h = std::make_unique<Handle>();
  h->db = std::move(*db);
  sqlite3_progress_handler(h->db.get(), sqlite::kProgressSteps, &Handle::OnProgress, h.get());
  sqlite3_busy_handler(h->db.get(), &Handle::OnBusy, h.get());
  return h;
}

Connection::~Connection() { (void)Close(); }

int Handle::OnProgress(void* self) {
  const Context* ctx = static_cast<Handle*>(self)->active;
  return ctx != nullptr && ctx->Done() ? 1 : 0;
}

int Handle::OnBusy(void* self, int /*attempts*/) {
  const Context* ctx = static_cast<Handle*>(self)->active;
  if (ctx == nullptr || ctx->Done()) return 0;
  auto slice = std::chrono::duration_cast<Context::Clock::duration>(kBusySlice);
  if (auto d = ctx->Deadline()) slice = std::min(slice, *d - Context::Clock::now());
  if (slice > Context::Clock::duration::zero()) std::this_thread::sleep_for(slice);
  return ctx->Done() ? 0 : 1;
}

// SQLite gives up on the busy handler for good once it has said no (the
// previous holder's context ended): each holder starts it afresh.
void Connection::Begin(Handle& h, const Context& ctx) {
  h.active = &ctx;
  sqlite3_busy_handler(h.db.get(), &Handle::OnBusy, &h);
  // Tried again by the next holder if it fails; a broken or locked file
  // then fails the statement that follows with its own error.
  if (const int kib = cache_kib_.load(std::memory_order_relaxed); kib > 0 && kib != h.cache_kib) {
    const std::string pragma = "PRAGMA cache_size = -" + std::to_string(kib);
    if (sqlite3_exec(h.db.get(), pragma.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) h.cache_kib = kib;
  }
}

// A file that changed under us (truncated, rewritten in place) fails our
// fixed statements as they are prepared or run, and SQLite may keep failing
// on the pages and schema it cached from the broken state even once the
// file is whole again. After any failure but our own interrupt or lock wait,
// the handle therefore drops its kept statements and cached pages when it
// is handed back, so that the next statement reads the file afresh.
void Handle::AfterFailure(int code) {
  if ((code & 0xff) != SQLITE_INTERRUPT && (code & 0xff) != SQLITE_BUSY) drop_cache = true;
}

// A free handle, or else the first that is handed back.
Result<Handle*> Connection::Acquire(const Context& ctx) {
  if (auto e = ctx.Err()) return Fail(std::move(*e));
  std::unique_lock lock(mu_);
  for (;;) {
    if (closed_) return Fail("sql: database is closed");
    if (!free_.empty()) {
      Handle* h = free_.back();
      free_.pop_back();
      return h;
    }
    auto wake = Context::Clock::now() + kWaitSlice;
    if (auto d = ctx.Deadline(); d && *d < wake) wake = *d;
    freed_.wait_until(lock, wake);
    if (!free_.empty() || closed_) continue;
    if (auto e = ctx.Err()) return Fail(std::move(*e));
  }
}

void Connection::Release(Handle& h) {
  h.active = nullptr;
  if (h.drop_cache) {
    h.drop_cache = false;
    h.statements.clear();
    sqlite3_db_release_memory(h.db.get());
  }
  {
    std::lock_guard lock(mu_);
    free_.push_back(&h);
  }
  freed_.notify_one();
}

Result<sqlite::Statement*> Handle::Prepared(std::string_view sql) {
  if (auto it = statements.find(sql); it != statements.end()) return &it->second;
  auto stmt = sqlite::Statement::Prepare(db.get(), sql, SQLITE_PREPARE_PERSISTENT);
  if (!stmt) return Fail(std::move(stmt.error()));
  return &statements.emplace(std::string(sql), std::move(*stmt)).first->second;
}

Result<Cursor> Connection::Start(const Context& ctx, std::string_view sql,
                                 std::span<const sqlite::Arg> args) {
  auto h = Acquire(ctx);
  if (!h) return Fail(std::move(h.error()));
  return StartHeld(**h, ctx, sql, args, /*holds_connection=*/true);
}

Result<Cursor> ReadTransaction::Start(const Context& ctx, std::string_view sql,
                                      std::span<const sqlite::Arg> args) {
  return conn_->StartHeld(*handle_, ctx, sql, args, /*holds_connection=*/false);
}

void ReadTransaction::ReadAhead() {
  if (read_ahead_) return;
  SetReadAhead(handle_->db.get(), true);
  read_ahead_ = true;
}

// The handle is held by the caller; a cursor that holds it hands it back on
// every way out.
Result<Cursor> Connection::StartHeld(Handle& h, const Context& ctx, std::string_view sql,
                                     std::span<const sqlite::Arg> args, bool holds_connection) {
  Cursor cursor(this, &h, nullptr, &ctx, holds_connection);
  Begin(h, ctx);  // preparing may read the schema and so wait for a lock
  auto stmt = h.Prepared(sql);
  if (!stmt) {
    const int code = sqlite3_errcode(h.db.get());
    h.AfterFailure(code);
    return Fail(StepFailure(code, std::move(stmt.error()), ctx));
  }
  cursor.stmt_ = *stmt;
  if (Status st = cursor.stmt_->Bind(args); !st) return Fail(std::move(st.error()));
  return cursor;
}

Status Connection::Read(const Context& ctx, const std::function<Status(ReadTransaction&)>& body) {
  auto acquired = Acquire(ctx);
  if (!acquired) return Fail(std::move(acquired.error()));
  Handle& h = **acquired;
  Status st;
  // BEGIN takes no lock yet: the first statement does, with its context.
  if (sqlite3_exec(h.db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    st = Fail(sqlite::LastError(h.db.get()));
  } else {
    ReadTransaction tx(this, &h);
    st = body(tx);
    if (tx.read_ahead_) SetReadAhead(h.db.get(), false);
    // A failed statement may have ended the transaction already.
    if (!sqlite3_get_autocommit(h.db.get()) &&
        sqlite3_exec(h.db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      sqlite3_exec(h.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Release(h);
  return st;
}

Status Connection::Use(const Context& ctx, const std::function<void(sqlite3*)>& use) {
  auto acquired = Acquire(ctx);
  if (!acquired) return Fail(std::move(acquired.error()));
  Handle& h = **acquired;
  Begin(h, ctx);  // a lock of another process is waited for within ctx
  use(h.db.get());
  Release(h);
  return {};
}

// Waits until every handle is handed back, then closes them all.
Status Connection::Close() {
  std::unique_lock lock(mu_);
  if (closed_) return {};
  while (free_.size() < handles_.size()) freed_.wait_for(lock, kWaitSlice);
  closed_ = true;
  Status first;
  for (auto& h : handles_) {
    h->statements.clear();
    if (Status st = h->db.Close(); !st && first) first = std::move(st);
  }
  free_.clear();
  lock.unlock();
  freed_.notify_all();
  return first;
}

}  // namespace quillix::db
