/*
 * Turns SQLite C calls into owning handles and results that carry SQLite's own message. A
 * connection from Database::Open lends its raw handle to Statement::Prepare; the statement is then
 * bound, stepped while Step gives true, and its columns read between steps. It must be reset
 * before it is bound again. Errors are built right after the failing call, since the message
 * belongs to the connection and a later call on it can replace it.
 */
#include "db/sqlite.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace quillix::db::sqlite {

Error LastError(sqlite3* db) { return Error(db ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_NOMEM)); }

Status Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return {};
  // SQLite may fail without setting err, for example when memory runs out, hence the fallback
  // text. When set, err is SQLite's allocation and must go back through sqlite3_free.
  Error e(err ? err : "sqlite3_exec failed");
  sqlite3_free(err);
  return Fail(std::move(e));
}

// A nonzero return from the handler interrupts the running statement. SQLite keeps just the
// pointer to ctx, and one handler per connection, so a second call replaces the first context.
void InterruptWhenDone(sqlite3* db, const Context& ctx) {
  sqlite3_progress_handler(
      db, kProgressSteps, [](void* c) { return static_cast<const Context*>(c)->Done() ? 1 : 0; },
      const_cast<Context*>(&ctx));
}

bool HasTextAffinity(std::string_view declared) {
  std::string upper(declared);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // INT is tested first because it wins in SQLite's rules: "varchar(20)" gives true, but "POINT
  // TEXT" contains INT and gives false.
  if (upper.find("INT") != std::string::npos) return false;
  return upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
         upper.find("TEXT") != std::string::npos;
}

Database::~Database() { (void)Close(); }

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  // Without this test a self-move would close the connection it is meant to keep.
  if (this != &other) {
    (void)Close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// Page caches start empty instead of carving out a block of pages up front
// (each lookup's temporary tables get a cache of their own), and SQLite
// keeps no allocation statistics, which would take a lock per allocation.
void ConfigureProcess() {
  // A local static is initialised once even when threads arrive together; the others wait here
  // until the settings are made.
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

Result<Database> Database::Open(const std::string& path, int flags, const char* vfs) {
  ConfigureProcess();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the detailed message and has to be
    // closed after that message is read.
    Error e = db ? LastError(db) : Error(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return Fail(std::move(e));
  }
  return Database(db);
}

Status Database::Close() {
  // Clearing db_ first makes a second Close, or the destructor after it, a successful no-op, and
  // the handle is given up even when closing fails.
  sqlite3* db = std::exchange(db_, nullptr);
  if (db == nullptr) return {};
  if (sqlite3_close(db) != SQLITE_OK) {
    Error e = LastError(db);
    sqlite3_close_v2(db);  // closes once the remaining statements are gone
    return Fail(std::move(e));
  }
  return {};
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Result<Statement> Statement::Prepare(sqlite3* db, std::string_view sql, unsigned flags) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Fail(LastError(db));
  }
  // Text holding just blanks or comments compiles without error but yields no statement.
  if (stmt == nullptr) return Fail("empty statement");
  return Statement(stmt);
}

// Text is bound with SQLITE_STATIC, so SQLite reads the strings in args in place: they must stay
// alive and unchanged until the statement is done with them or Reset clears the bindings.
Status Statement::Bind(std::span<const Arg> args) {
  const int want = sqlite3_bind_parameter_count(stmt_);
  if (static_cast<std::size_t>(want) != args.size())
    return Fail("sql: expected " + std::to_string(want) + " arguments, got " + std::to_string(args.size()));
  int i = 0;
  for (const Arg& arg : args) {
    ++i;
    int rc;
    if (const auto* text = std::get_if<std::string>(&arg))
      rc = sqlite3_bind_text64(stmt_, i, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    else
      rc = sqlite3_bind_int64(stmt_, i, std::get<std::int64_t>(arg));
    if (rc != SQLITE_OK) return Fail(LastError(sqlite3_db_handle(stmt_)));
  }
  return {};
}

std::expected<bool, Statement::StepError> Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(StepError{rc, LastError(sqlite3_db_handle(stmt_))});
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset alone keeps the bindings, which would still point at the caller's strings.
  sqlite3_clear_bindings(stmt_);
}

// Steps once; a returned row counts as success and is discarded.
Status Statement::StepDone() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    sqlite3_reset(stmt_);
    return {};
  }
  Error e = LastError(sqlite3_db_handle(stmt_));
  sqlite3_reset(stmt_);
  return Fail(std::move(e));
}

Error Statement::ColumnError(int col, std::string_view what) const {
  const char* name = sqlite3_column_name(stmt_, col);
  std::string text = "column " + std::to_string(col) + " \"" + (name ? name : "?") + "\" ";
  text.append(what);
  return Error(std::move(text));
}

Result<std::string_view> Statement::Text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (p == nullptr) {
    // NULL, an empty BLOB, or no memory for the conversion to text.
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return Fail(ColumnError(col, "is NULL"));
    if (sqlite3_errcode(sqlite3_db_handle(stmt_)) == SQLITE_NOMEM)
      return Fail(ColumnError(col, "could not be read: out of memory"));
    return std::string_view();
  }
  // The length is asked for after sqlite3_column_text, because that call may convert the value and
  // change its size.
  return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

// On failure out keeps its former content.
Status Statement::TextInto(int col, std::string& out) const {
  auto text = Text(col);
  if (!text) return Fail(std::move(text.error()));
  out.assign(*text);
  return {};
}

namespace {

bool ParseInt64(std::string_view s, std::int64_t& v) {
  // std::from_chars rejects a leading plus sign, so it is removed: "+42" gives 42, while "42 " and
  // "4.2" fail because parsing stops before the end.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Result<std::int64_t> Statement::Int64(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(stmt_, col);
    case SQLITE_NULL:
      return Fail(ColumnError(col, "is NULL"));
    case SQLITE_FLOAT: {
      // 3.0 gives 3 and 3.5 fails. The upper bound is exclusive because the largest int64 has no
      // exact double; 2^63 itself would overflow the cast.
      const double d = sqlite3_column_double(stmt_, col);
      // Integral values inside the int64 range only.
      if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<std::int64_t>(d);
      break;
    }
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
      std::int64_t v = 0;
      if (p && ParseInt64(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))), v))
        return v;
      break;
    }
  }
  return Fail(ColumnError(col, "is not an integer"));
}

// Rows after the first are not read, and out is untouched when the result is false.
bool FirstRowText(sqlite3* db, const char* sql, std::vector<std::string>& out) {
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && stmt != nullptr &&
            sqlite3_step(stmt) == SQLITE_ROW;
  for (int c = 0; ok && c < sqlite3_column_count(stmt); ++c) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    out.emplace_back(text ? text : "");
  }
  sqlite3_finalize(stmt);
  return ok;
}

}  // namespace quillix::db::sqlite
