#include "import/writer.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/strconv.h"
#include "base/utf8.h"
#include "db/entry_order.h"
#include "db/headword.h"
#include "db/statements.h"
#include "gen_dict_schema.h"
#include "import/limits.h"

namespace quillix::import {

namespace {

using db::sqlite::Statement;

// A file written once, start to end, and renamed into place only when
// complete: no journal and no syncs while it is written. The temporary
// tables live in a file of their own that SQLite removes itself. The caches
// are small: every pass over the data is in index or rowid order, so more
// pages kept in memory would hardly be read again.
constexpr std::string_view kSetup =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; PRAGMA "
    "auto_vacuum=INCREMENTAL;"
    "PRAGMA temp_store=FILE; PRAGMA cache_size=-8192; PRAGMA temp.cache_size=-8192;"
    "PRAGMA temp.journal_mode=OFF;";

// Each entry read, under raw_entries' column names, which the duplicates
// order is written in (with the source's name in a table of its own); `seq`
// numbers an input's entries for its synonyms (base of the input + the
// entry's number). The dictionary's tables are written from it at the end,
// in headword order.
constexpr std::string_view kHeads =
    "CREATE TEMP TABLE sources(src INTEGER PRIMARY KEY, source_dict TEXT NOT NULL);"
    "CREATE TEMP TABLE heads(id INTEGER PRIMARY KEY, seq INTEGER, normalized_headword TEXT NOT NULL,"
    " src INTEGER NOT NULL, bad_char_count INTEGER NOT NULL, definition_len INTEGER NOT NULL,"
    " headword TEXT NOT NULL, definition_text TEXT NOT NULL);"
    "CREATE TEMP TABLE synonym(norm TEXT NOT NULL, headword TEXT NOT NULL, target INTEGER NOT NULL);";

constexpr std::string_view kHeadInsert =
    "INSERT INTO temp.heads(seq, normalized_headword, src, bad_char_count, definition_len, headword,"
    " definition_text) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr std::string_view kSourceInsert = "INSERT INTO temp.sources(src, source_dict) VALUES(?1, ?2)";
constexpr std::string_view kSynonymInsert =
    "INSERT INTO temp.synonym(norm, headword, target) VALUES(?1, ?2, ?3)";

// The texts the synonyms stand for, copied out first: the rows they make
// go into the table read here.
constexpr std::string_view kResolveSynonyms =
    "CREATE INDEX temp.heads_seq ON heads(seq);"
    "CREATE TEMP TABLE resolved AS SELECT y.norm, y.headword, h.src, h.definition_text,"
    " h.bad_char_count FROM temp.synonym AS y CROSS JOIN temp.heads AS h ON h.seq = y.target"
    " ORDER BY y.rowid;";
constexpr std::string_view kResolved =
    "SELECT norm, headword, src, definition_text, bad_char_count FROM temp.resolved";

// The rows of the headwords that a source gives more than once, by the
// first row of each.
constexpr std::string_view kRepeats =
    "CREATE TEMP TABLE repeats AS SELECT first, id FROM (SELECT id, min(id) OVER w AS first,"
    " count(*) OVER w AS n FROM temp.heads WINDOW w AS (PARTITION BY normalized_headword, src))"
    " WHERE n > 1 ORDER BY first, id;";
constexpr std::string_view kRepeated = "SELECT first, id FROM temp.repeats";
constexpr std::string_view kHeadText = "SELECT definition_text, bad_char_count FROM temp.heads WHERE id = ?1";
constexpr std::string_view kHeadUpdate =
    "UPDATE temp.heads SET definition_text = ?2, bad_char_count = ?3, definition_len = ?4 WHERE id = ?1";
constexpr std::string_view kHeadDelete = "DELETE FROM temp.heads WHERE id = ?1";

// The entries written from each row, by the row's id: its place `pos` in
// headword order, its number `rn` in the duplicates order of its headword
// and the number `n` of sources that have the headword.
std::string ChosenSql() {
  return "CREATE TEMP TABLE chosen(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, rn INTEGER NOT NULL,"
         " n INTEGER NOT NULL);"
         "INSERT INTO temp.chosen(id, pos, rn, n) SELECT id, row_number() OVER (ORDER BY "
         "normalized_headword, rn),"
         " rn, n FROM (SELECT id, normalized_headword, row_number() OVER win AS rn, count(*) OVER win AS n"
         " FROM temp.heads CROSS JOIN temp.sources USING (src) WINDOW win AS (PARTITION BY "
         "normalized_headword ORDER BY " +
         std::string(db::DuplicatesOrderKeys()) +
         " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)) ORDER BY id;";
}

// Entries: per headword the row the duplicates order puts first. Shared
// headwords also keep each source's row for the duplicates view, which is
// all that reads raw_entries. Both in headword order, so that rowid order is
// headword order in every table. The rows are read in the order they were
// written and sorted whole on disk: reading them in headword order instead
// would jump about the temporary file.
constexpr std::string_view kEntriesInsert =
    "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword,"
    " headword, definition_text, source_dict, license_tag, overlap_count)"
    " SELECT ?1, ?2, ?3, h.normalized_headword, h.headword, h.definition_text, s.source_dict, ?4, c.n"
    " FROM temp.heads AS h CROSS JOIN temp.chosen AS c ON c.id = h.id"
    " CROSS JOIN temp.sources AS s ON s.src = h.src WHERE c.rn = 1 ORDER BY c.pos";
constexpr std::string_view kRawInsert =
    "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, normalized_headword,"
    " source_dict, definition_text, bad_char_count, definition_len)"
    " SELECT ?1, ?2, ?3, h.normalized_headword, s.source_dict, h.definition_text, h.bad_char_count,"
    " h.definition_len FROM temp.heads AS h CROSS JOIN temp.chosen AS c ON c.id = h.id"
    " CROSS JOIN temp.sources AS s ON s.src = h.src WHERE c.n > 1 ORDER BY c.pos";

// The control characters that no output may show: C0 but tab and line
// feed, DEL, and C1 (U+0080..U+009F, C2 80..C2 9F in UTF-8).
bool IsControlAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return true;
  return c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F &&
         static_cast<unsigned char>(s[i + 1]) >= 0x80;
}

bool HasControls(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (IsControlAt(s, i)) return true;
  return false;
}

// Leaves them out of valid UTF-8 `s`.
void RemoveControls(std::string& s) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (IsControlAt(s, i)) {
      i += s[i] == '\xC2' ? 2 : 1;
      continue;
    }
    s[out++] = s[i++];
  }
  s.resize(out);
}

// `text` as it is stored: valid UTF-8 without control characters, what
// cannot be read counted as a replacement character (in `clean` when that
// changes anything; `spare` is MakeValid's buffer).
std::string_view Stored(std::string_view text, std::string& clean, std::string& spare) {
  if (utf8::ValidPrefix(text, 0) == text.size() && !HasControls(text)) return text;
  clean.assign(text);
  utf8::MakeValid(clean, spare);
  RemoveControls(clean);
  return clean;
}

// The full-text index, built from the whole table at once. Its terms are
// gathered in memory up to `hashsize` before each write of a segment: a
// larger buffer than the default 1 MiB (8 MiB) means fewer segments to merge, a
// third less time. The setting goes with the build: the file keeps
// FTS5's defaults.
constexpr std::string_view kFullTextIndex =
    "INSERT INTO entries_fts(entries_fts, rank) VALUES('hashsize', 8388608);"
    "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');"
    "DELETE FROM entries_fts_config WHERE k = 'hashsize';"
    "COMMIT; PRAGMA incremental_vacuum;";

// Between the texts a source gives one headword.
constexpr std::string_view kTextSeparator = "<br>";

// Bounds what is added to base_, so keys stay far inside 64 bits: even 2^20 inputs that reach this
// limit end near 2^60.
constexpr std::uint64_t kMaxSeq = std::uint64_t{1} << 40;

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
// unchanged until the statement has been stepped. A view whose pointer is null binds NULL, not an
// empty text.
void BindText(const Statement& s, int i, std::string_view text) {
  sqlite3_bind_text64(s.get(), i, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void BindInt(const Statement& s, int i, std::int64_t v) { sqlite3_bind_int64(s.get(), i, v); }

// The view points into SQLite's memory and ends with the next step, reset or finalizing of `s`.
// The text is asked for before its size, so that the size is that of the UTF-8 form. NULL comes
// back as an empty view.
std::string_view ColumnText(const Statement& s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), col));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), col)))
           : std::string_view();
}

std::int64_t ColumnInt(const Statement& s, int col) { return sqlite3_column_int64(s.get(), col); }

Result<Statement> PrepareKept(sqlite3* db, std::string_view sql) {
  return Statement::Prepare(db, sql, SQLITE_PREPARE_PERSISTENT);
}

// Steps `s` over its rows, calling `row()` for each.
template <class F>
Status EachRow(Statement& s, F row) {
  // What row() views in the columns of `s` ends with the next Step, so it must copy whatever it
  // keeps longer.
  for (;;) {
    auto more = s.Step();
    if (!more) return Fail(std::move(more.error().error));
    if (!*more) return {};
    if (auto st = row(); !st) return st;
  }
}

}  // namespace

Result<Group> ParseGroup(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto bad = [&] {
    return Fail("invalid --group " + QuoteCut(text) + " (expected SOURCE-TARGET languages, as ko-en)");
  };
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == text.size()) return bad();
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return bad();
  Group g{std::string(text), std::string(text.substr(0, dash)), std::string(text.substr(dash + 1))};
  if (g.target_language.find('-') != std::string::npos) return bad();
  return g;
}

Writer::Writer(db::sqlite::Database db, Group group, std::string license, ProgressBar* progress)
    : db_(std::move(db)), group_(std::move(group)), license_(std::move(license)), progress_(progress) {}

// The statements go before the connection closes.
Writer::~Writer() {
  head_ = Statement();
  synonym_ = Statement();
}

Result<std::unique_ptr<Writer>> Writer::Create(const std::string& path, Group group, std::string license,
                                               const Context& ctx, ProgressBar* progress) {
  auto db = db::sqlite::Database::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return Fail(std::move(db.error()));
  std::unique_ptr<Writer> w(new Writer(std::move(*db), std::move(group), std::move(license), progress));
  // Every statement stops once ctx is done, and keeps the phase's spinner
  // turning while it runs.
  w->ctx_ = &ctx;
  sqlite3_progress_handler(
      w->db_.get(), db::sqlite::kProgressSteps,
      [](void* p) {
        const auto* writer = static_cast<const Writer*>(p);
        if (writer->progress_) writer->progress_->Tick();
        return writer->ctx_->Done() ? 1 : 0;
      },
      w.get());
  if (auto st = w->Prepare(); !st) return Fail(std::move(st.error()));
  return w;
}

Status Writer::Prepare() {
  sqlite3* db = db_.get();
  if (auto st = db::sqlite::Exec(db, std::string(kSetup)); !st) return st;
  if (auto st = db::sqlite::Exec(db, "BEGIN;" + std::string(gen::kSchemaSql) + std::string(kHeads)); !st)
    return st;
  for (auto [statement, sql] : {std::pair{&head_, kHeadInsert}, {&synonym_, kSynonymInsert}}) {
    auto s = PrepareKept(db, sql);
    if (!s) return Fail(std::move(s.error()));
    *statement = std::move(*s);
  }
  return {};
}

void Writer::BeginInput(std::string_view name, std::string_view path) {
  base_ = next_base_;
  // A source's name (a file name, a bookname) is stored as text is.
  name = Stored(name, clean_, spare_);
  source_ = static_cast<std::size_t>(std::find(sources_.begin(), sources_.end(), name) - sources_.begin());
  if (source_ == sources_.size()) sources_.emplace_back(name), source_paths_.emplace_back(path);
}

Result<bool> Writer::Headword(std::string_view headword) {
  if (HasControls(headword)) {
    clean_.assign(headword);
    RemoveControls(clean_);
    headword = clean_;
  }
  const std::string_view trimmed = utf8::TrimSpace(headword);
  if (trimmed.empty()) return false;
  if (trimmed.size() > kMaxHeadwordBytes)
    return Fail("headword longer than " + std::to_string(kMaxHeadwordBytes) + " bytes");
  auto normal = db::NormalizedHeadword(trimmed);
  if (!normal) return Fail("headword is not valid UTF-8");
  trimmed_.assign(trimmed);
  normalized_ = std::move(*normal);
  return true;
}

Status Writer::Insert(std::int64_t seq, std::size_t source, std::string_view text, std::int64_t bad) {
  const auto len = static_cast<std::int64_t>(text.size());
  if (seq > 0) {
    BindInt(head_, 1, seq);
  } else {
    sqlite3_bind_null(head_.get(), 1);
  }
  BindText(head_, 2, normalized_);
  BindInt(head_, 3, static_cast<std::int64_t>(source));
  BindInt(head_, 4, bad);
  BindInt(head_, 5, len);
  BindText(head_, 6, trimmed_);
  BindText(head_, 7, text);
  return head_.StepDone();
}

Status Writer::Add(std::uint64_t seq, std::string_view headword, std::string_view text) {
  auto usable = Headword(headword);
  if (!usable) return Fail(std::move(usable.error()));
  if (!*usable || utf8::TrimSpace(text).empty()) {
    Skip();
    return {};
  }
  if (seq >= kMaxSeq) return Fail("too many entries");
  text = Stored(text, clean_, spare_);
  if (text.size() > kMaxDefinitionBytes)
    return Fail("definition longer than " + std::to_string(kMaxDefinitionBytes) + " bytes");
  const std::int64_t key = base_ + static_cast<std::int64_t>(seq);
  if (auto st = Insert(key, source_, text, static_cast<std::int64_t>(db::CountReplacementChars(text))); !st)
    return st;
  next_base_ = std::max(next_base_, key + 1);
  ++added_;
  if (progress_) progress_->SetItems(added_, "entries read");
  return {};
}

Status Writer::AddSynonym(std::string_view headword, std::uint64_t target) {
  auto usable = Headword(headword);
  if (!usable) return Fail(std::move(usable.error()));
  if (!*usable) {
    Skip();
    return {};
  }
  if (target >= kMaxSeq) return Fail("too many entries");
  BindText(synonym_, 1, normalized_);
  BindText(synonym_, 2, trimmed_);
  // The same sum as the key in Add: with base_ 11, target 4 becomes 15. Whether such an entry
  // exists is not checked here, so a synonym may come before its entry, as long as no BeginInput
  // lies between them.
  BindInt(synonym_, 3, base_ + static_cast<std::int64_t>(target));
  if (auto st = synonym_.StepDone(); !st) return st;
  ++synonyms_;
  return {};
}

// Each synonym becomes a row of its own with its entry's text and source;
// one whose entry was left out is left out too.
Status Writer::ResolveSynonyms() {
  if (synonyms_ == 0) return {};
  sqlite3* db = db_.get();
  // The index on seq is created only now, so the inserts before did not have to maintain it.
  if (auto st = db::sqlite::Exec(db, std::string(kResolveSynonyms)); !st) return st;
  // Prepared after the script has run, because preparing fails while temp.resolved does not exist.
  auto rows = PrepareKept(db, kResolved);
  if (!rows) return Fail(std::move(rows.error()));
  std::int64_t resolved = 0;
  auto st = EachRow(*rows, [&]() -> Status {
    // The two words are copied because Insert binds the members. The text can stay a view, since
    // Insert steps other statements and `rows` keeps its place.
    normalized_.assign(ColumnText(*rows, 0));
    trimmed_.assign(ColumnText(*rows, 1));
    ++resolved;
    return Insert(0, static_cast<std::size_t>(ColumnInt(*rows, 2)), ColumnText(*rows, 3),
                  ColumnInt(*rows, 4));
  });
  if (!st) return st;
  // The join yields no row for a synonym whose entry is absent: 10 stored and 8 resolved add 2.
  skipped_ += synonyms_ - resolved;
  *rows = Statement();
  // The SELECT had to be finalized first, as SQLite refuses to drop a table that a statement is
  // still reading.
  return db::sqlite::Exec(db, "DROP TABLE temp.resolved; DROP INDEX temp.heads_seq;");
}

// A source's texts of one headword become the first row's text: the
// distinct ones, in the order the source gave them, joined by line breaks.
Status Writer::MergeRepeats() {
  sqlite3* db = db_.get();
  if (auto st = db::sqlite::Exec(db, std::string(kRepeats)); !st) return st;
  Statement rows, text, head_update, head_delete;
  for (auto [statement, sql] : {std::pair{&rows, kRepeated},
                                {&text, kHeadText},
                                {&head_update, kHeadUpdate},
                                {&head_delete, kHeadDelete}}) {
    auto s = PrepareKept(db, sql);
    if (!s) return Fail(std::move(s.error()));
    *statement = std::move(*s);
  }
  std::int64_t first = 0;
  std::string merged;
  std::int64_t bad = 0;
  struct Seen {
    std::size_t hash;
    std::size_t at;
    std::size_t size;
  };
  std::vector<Seen> seen;
  const auto flush = [&]() -> Status {
    if (first == 0) return {};
    const auto len = static_cast<std::int64_t>(merged.size());
    BindInt(head_update, 1, first);
    BindText(head_update, 2, merged);
    BindInt(head_update, 3, bad);
    BindInt(head_update, 4, len);
    return head_update.StepDone();
  };
  auto st = EachRow(rows, [&]() -> Status {
    const std::int64_t group = ColumnInt(rows, 0);
    const std::int64_t id = ColumnInt(rows, 1);
    if (group != first) {
      if (auto st = flush(); !st) return st;
      first = group;
      merged.clear();
      bad = 0;
      seen.clear();
    }
    BindInt(text, 1, id);
    auto found = text.Step();
    if (!found) return Fail(std::move(found.error().error));
    const std::string_view t = ColumnText(text, 0);
    const std::size_t hash = std::hash<std::string_view>{}(t);
    const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
      return s.hash == hash && std::string_view(merged).substr(s.at, s.size) == t;
    });
    if (!repeated) {
      if (!merged.empty()) merged += kTextSeparator;
      if (merged.size() + t.size() > kMaxDefinitionBytes) {
        text.Reset();
        return Fail(RowName(first) + ": the texts of the headword come to more than " +
                    std::to_string(kMaxDefinitionBytes) + " bytes");
      }
      seen.push_back({hash, merged.size(), t.size()});
      merged += t;
      bad += ColumnInt(text, 1);
    }
    text.Reset();
    if (id == first) return {};
    BindInt(head_delete, 1, id);
    return head_delete.StepDone();
  });
  if (!st) return st;
  if (auto st = flush(); !st) return st;
  rows = Statement();
  return db::sqlite::Exec(db, "DROP TABLE temp.repeats; DROP TABLE temp.synonym;");
}

std::string Writer::RowName(std::int64_t id) {
  auto row = PrepareKept(db_.get(), "SELECT headword, src FROM temp.heads WHERE id = ?1");
  if (!row) return "an entry";
  BindInt(*row, 1, id);
  auto found = row->Step();
  if (!found || !*found) return "an entry";
  const auto src = static_cast<std::size_t>(ColumnInt(*row, 1));
  return (src < source_paths_.size() ? source_paths_[src] + ": " : "") + QuoteCut(ColumnText(*row, 0));
}

Status Writer::WriteEntries() {
  sqlite3* db = db_.get();
  auto source = PrepareKept(db, kSourceInsert);
  if (!source) return Fail(std::move(source.error()));
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    BindInt(*source, 1, static_cast<std::int64_t>(i));
    BindText(*source, 2, sources_[i]);
    if (auto st = source->StepDone(); !st) return st;
  }
  *source = Statement();
  if (auto st = db::sqlite::Exec(db, ChosenSql()); !st) return st;
  for (const std::string_view sql : {kEntriesInsert, kRawInsert}) {
    auto insert = PrepareKept(db, sql);
    if (!insert) return Fail(std::move(insert.error()));
    BindText(*insert, 1, group_.id);
    BindText(*insert, 2, group_.source_language);
    BindText(*insert, 3, group_.target_language);
    if (sql == kEntriesInsert) BindText(*insert, 4, license_);
    if (auto st = insert->StepDone(); !st) return st;
    if (sql == kEntriesInsert) entries_ = sqlite3_changes64(db);
  }
  return db::sqlite::Exec(db, "DROP TABLE temp.chosen; DROP TABLE temp.heads; DROP TABLE temp.sources;");
}

Result<Totals> Writer::Finish() {
  synonym_ = Statement();
  const auto note = [this](std::string_view line) {
    if (progress_) progress_->Phase(line);
  };
  note("merging the sources of each headword");
  if (auto st = ResolveSynonyms(); !st) return Fail(std::move(st.error()));
  head_ = Statement();
  if (auto st = MergeRepeats(); !st) return Fail(std::move(st.error()));
  if (auto st = WriteEntries(); !st) return Fail(std::move(st.error()));
  note("building the full-text index");
  sqlite3* db = db_.get();
  if (auto st = db::sqlite::Exec(db, std::string(kFullTextIndex)); !st) return Fail(std::move(st.error()));
  note("gathering statistics for the query planner");
  if (auto st = db::sqlite::Exec(db, "ANALYZE;"); !st) return Fail(std::move(st.error()));
  if (auto st = db_.Close(); !st) return Fail(std::move(st.error()));
  if (progress_) progress_->Finish();
  return Totals{entries_, static_cast<std::int64_t>(sources_.size()), skipped_};
}

}  // namespace quillix::import
