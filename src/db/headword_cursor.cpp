#include "db/headword_cursor.h"

#include <optional>
#include <string>
#include <utility>

#include "db/statements.h"

namespace quillix::db {

namespace {

// Rows a seek first steps over before it seeks: a key a few rows on is
// reached at less cost by stepping than by a descent from the index root.
constexpr int kStepsBeforeSeek = 2;

// The state both cursors share: the running statement and its current row.
class Rows {
 public:
  Rows(ReadTransaction& tx, const Context& ctx) : tx_(tx), ctx_(ctx) {}

  // Runs `sql` afresh with `args`, which are bound as they are: they must
  // stay until the next Start.
  Status Start(std::string_view sql, std::span<const sqlite::Arg> args) {
    cursor_.reset();
    auto cursor = tx_.Start(ctx_, sql, args);
    if (!cursor) return Wrap("query headwords", std::move(cursor.error()));
    cursor_.emplace(std::move(*cursor));
    return {};
  }
  bool started() const { return cursor_.has_value(); }
  // Ends the running statement, if any.
  void Stop() { cursor_.reset(); }

  // Steps to the next row whose value is text, which it copies into `key`;
  // false at the end. With `stop_at_other`, a value that is not text ends
  // the rows (in the index, BLOBs come after all text).
  Result<bool> Step(std::string& key, bool stop_at_other) {
    for (;;) {
      auto more = cursor_->Next();
      if (!more) return Wrap("query headwords", std::move(more.error()));
      if (!*more) return false;
      sqlite3_stmt* stmt = cursor_->row().get();
      if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
        if (stop_at_other) return false;
        continue;
      }
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      key.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
      return true;
    }
  }

 private:
  ReadTransaction& tx_;
  const Context& ctx_;
  std::optional<Cursor> cursor_;
};

class IndexedHeadwords final : public HeadwordCursor {
 public:
  IndexedHeadwords(ReadTransaction& tx, const Context& ctx, std::string_view group)
      : rows_(tx, ctx), args_{std::string(group), std::string()} {}

  bool ordered() const override { return true; }

  Result<bool> Seek(std::string_view from) override {
    if (rows_.started() && !ended_) {
      for (int i = 0; i < kStepsBeforeSeek; ++i) {
        auto more = rows_.Step(key_, true);
        if (!more || !*more) return More(std::move(more));
        if (key_ >= from) return true;
      }
    }
    ++seeks_;
    rows_.Stop();
    std::get<std::string>(args_[1]).assign(from);
    if (Status st = rows_.Start(HeadwordsFromSql(), args_); !st) return Fail(std::move(st.error()));
    return More(rows_.Step(key_, true));
  }

  Result<bool> Next() override {
    if (!rows_.started()) return Seek("");
    if (ended_) return false;
    // Rows of one headword are neighbours in the index.
    previous_.swap(key_);
    for (;;) {
      auto more = rows_.Step(key_, true);
      if (!more || !*more) return More(std::move(more));
      if (key_ != previous_) return true;
    }
  }

  std::string_view headword() const override { return key_; }
  std::size_t seeks() const override { return seeks_; }

 private:
  // Notes the end of the rows.
  Result<bool> More(Result<bool> more) {
    ended_ = more.has_value() && !*more;
    return more;
  }

  Rows rows_;
  sqlite::Arg args_[2];  // group, first key
  std::string key_, previous_;
  bool ended_ = false;
  std::size_t seeks_ = 0;
};

class ScannedHeadwords final : public HeadwordCursor {
 public:
  ScannedHeadwords(ReadTransaction& tx, const Context& ctx, std::string_view group)
      : rows_(tx, ctx), group_{std::string(group)} {}

  bool ordered() const override { return false; }
  Result<bool> Seek(std::string_view) override { return Fail("query headwords: no index to seek in"); }

  Result<bool> Next() override {
    if (!rows_.started()) {
      if (Status st = rows_.Start(GroupHeadwordsSql(), {&group_, 1}); !st) return Fail(std::move(st.error()));
    }
    // A finished statement must not be stepped again: it would start over.
    if (ended_) return false;
    auto more = rows_.Step(key_, false);
    ended_ = more.has_value() && !*more;
    return more;
  }

  std::string_view headword() const override { return key_; }
  std::size_t seeks() const override { return 0; }

 private:
  Rows rows_;
  sqlite::Arg group_;
  std::string key_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<HeadwordCursor> OpenHeadwordCursor(ReadTransaction& tx, const Context& ctx,
                                                   std::string_view group, bool indexed) {
  if (indexed) return std::make_unique<IndexedHeadwords>(tx, ctx, group);
  return std::make_unique<ScannedHeadwords>(tx, ctx, group);
}

}  // namespace quillix::db
