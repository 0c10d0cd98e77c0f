#include "import/writer.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/strconv.h"
#include "base/utf8.h"
#include "db/entry_order.h"
#include "db/statements.h"
#include "gen_dict_schema.h"
#include "import/limits.h"
#include "lookup/normalize.h"

namespace quillix::import {

namespace {

using db::sqlite::Statement;

// A file written once, start to end, and renamed into place only when
// complete: no journal and no syncs while it is written. The staging
// tables live in a temporary file of their own that SQLite removes itself.
constexpr std::string_view kSetup =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
    "PRAGMA temp_store=FILE; PRAGMA cache_size=-32768; PRAGMA temp.cache_size=-32768;";

constexpr std::string_view kStaging =
    "CREATE TEMP TABLE stage(id INTEGER PRIMARY KEY, src INTEGER NOT NULL, norm TEXT NOT NULL,"
    " headword TEXT NOT NULL, text TEXT NOT NULL, bad INTEGER NOT NULL);"
    "CREATE TEMP TABLE synonym(src INTEGER NOT NULL, norm TEXT NOT NULL, headword TEXT NOT NULL,"
    " target INTEGER NOT NULL);"
    // One row per raw_entries row, under raw_entries' column names, which
    // the duplicates order is written in.
    "CREATE TEMP TABLE heads(id INTEGER PRIMARY KEY, normalized_headword TEXT NOT NULL,"
    " source_dict TEXT NOT NULL, bad_char_count INTEGER NOT NULL, definition_len INTEGER NOT NULL,"
    " headword TEXT NOT NULL);";

constexpr std::string_view kStageInsert =
    "INSERT INTO temp.stage(id, src, norm, headword, text, bad) VALUES(?1, ?2, ?3, ?4, ?5, ?6)";
constexpr std::string_view kSynonymInsert =
    "INSERT INTO temp.synonym(src, norm, headword, target) VALUES(?1, ?2, ?3, ?4)";
constexpr std::string_view kResolveSynonyms =
    "INSERT INTO temp.stage(src, norm, headword, text, bad)"
    " SELECT y.src, y.norm, y.headword, s.text, s.bad FROM temp.synonym AS y"
    " JOIN temp.stage AS s ON s.id = y.target ORDER BY y.rowid";
constexpr std::string_view kStageSorted =
    "SELECT src, norm, headword, text, bad FROM temp.stage ORDER BY norm, src, id";
constexpr std::string_view kRawInsert =
    "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, normalized_headword,"
    " source_dict, definition_text, bad_char_count, definition_len) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr std::string_view kHeadInsert =
    "INSERT INTO temp.heads(id, normalized_headword, source_dict, bad_char_count, definition_len, headword)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6)";

// Between the texts a source gives one headword.
constexpr std::string_view kTextSeparator = "<br>";

constexpr std::uint64_t kMaxSeq = std::uint64_t{1} << 40;

void BindText(const Statement& s, int i, std::string_view text) {
  sqlite3_bind_text64(s.get(), i, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void BindInt(const Statement& s, int i, std::int64_t v) { sqlite3_bind_int64(s.get(), i, v); }

std::string_view ColumnText(const Statement& s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), col));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s.get(), col)))
           : std::string_view();
}

Result<Statement> PrepareKept(sqlite3* db, std::string_view sql) {
  return Statement::Prepare(db, sql, SQLITE_PREPARE_PERSISTENT);
}

// Entries: per headword the raw row the duplicates order puts first, with
// the number of sources that have the headword.
std::string EntriesSql() {
  return "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword,"
         " headword, definition_text, source_dict, license_tag, overlap_count)"
         " SELECT r.dictionary_group_id, r.source_language, r.target_language, r.normalized_headword,"
         " w.headword, r.definition_text, r.source_dict, ?1, w.n"
         " FROM (SELECT id, headword, row_number() OVER win AS rn, count(*) OVER win AS n FROM temp.heads"
         " WINDOW win AS (PARTITION BY normalized_headword ORDER BY " +
         std::string(db::DuplicatesOrderKeys()) +
         " ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING)) AS w"
         " CROSS JOIN raw_entries AS r ON r.id = w.id WHERE w.rn = 1";
}

}  // namespace

Result<Group> ParseGroup(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto bad = [&] {
    return Fail("invalid --group " + Quote(text) + " (expected SOURCE-TARGET languages, as ko-en)");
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

Writer::~Writer() {
  stage_ = Statement();
  synonym_ = Statement();
}

Result<std::unique_ptr<Writer>> Writer::Create(const std::string& path, Group group, std::string license,
                                               ProgressBar* progress) {
  auto db = db::sqlite::Database::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db) return Fail(std::move(db.error()));
  std::unique_ptr<Writer> w(new Writer(std::move(*db), std::move(group), std::move(license), progress));
  if (auto st = w->Prepare(); !st) return Fail(std::move(st.error()));
  return w;
}

Status Writer::Prepare() {
  sqlite3* db = db_.get();
  if (auto st = db::sqlite::Exec(db, std::string(kSetup)); !st) return st;
  if (auto st = db::sqlite::Exec(db, "BEGIN;" + std::string(gen::kSchemaSql) + std::string(kStaging)); !st)
    return st;
  auto stage = PrepareKept(db, kStageInsert);
  if (!stage) return Fail(std::move(stage.error()));
  auto synonym = PrepareKept(db, kSynonymInsert);
  if (!synonym) return Fail(std::move(synonym.error()));
  stage_ = std::move(*stage);
  synonym_ = std::move(*synonym);
  return {};
}

void Writer::BeginInput(std::string_view name) {
  base_ = next_base_;
  const auto it = std::find(sources_.begin(), sources_.end(), name);
  source_ = it - sources_.begin();
  if (it == sources_.end()) sources_.emplace_back(name);
}

Result<bool> Writer::Headword(std::string_view headword) {
  const std::string_view trimmed = utf8::TrimSpace(headword);
  if (trimmed.empty()) return false;
  if (trimmed.size() > kMaxHeadwordBytes)
    return Fail("headword longer than " + std::to_string(kMaxHeadwordBytes) + " bytes");
  auto normal = lookup::NormalizedHeadword(trimmed);
  if (!normal) return Fail("headword is not valid UTF-8");
  trimmed_.assign(trimmed);
  normalized_ = std::move(*normal);
  return true;
}

Status Writer::Add(std::uint64_t seq, std::string_view headword, std::string_view text) {
  auto usable = Headword(headword);
  if (!usable) return Fail(std::move(usable.error()));
  if (!*usable || utf8::TrimSpace(text).empty()) {
    Skip();
    return {};
  }
  if (seq >= kMaxSeq) return Fail("too many entries");
  // Stored text is valid UTF-8 without NUL: what cannot be read counts as
  // a replacement character.
  if (!utf8::IsValid(text) || text.find('\0') != std::string_view::npos) {
    clean_ = utf8::ToValid(text);
    for (std::size_t at; (at = clean_.find('\0')) != std::string::npos;)
      clean_.replace(at, 1, "\xEF\xBF\xBD");
    text = clean_;
  }
  if (text.size() > kMaxDefinitionBytes)
    return Fail("definition longer than " + std::to_string(kMaxDefinitionBytes) + " bytes");
  const auto id = base_ + static_cast<std::int64_t>(seq);
  BindInt(stage_, 1, id);
  BindInt(stage_, 2, source_);
  BindText(stage_, 3, normalized_);
  BindText(stage_, 4, trimmed_);
  BindText(stage_, 5, text);
  BindInt(stage_, 6, static_cast<std::int64_t>(db::CountReplacementChars(text)));
  if (auto st = stage_.StepDone(); !st) return st;
  next_base_ = std::max(next_base_, id + 1);
  ++added_;
  if (progress_) progress_->SetItems(added_, "entries");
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
  BindInt(synonym_, 1, source_);
  BindText(synonym_, 2, normalized_);
  BindText(synonym_, 3, trimmed_);
  BindInt(synonym_, 4, base_ + static_cast<std::int64_t>(target));
  if (auto st = synonym_.StepDone(); !st) return st;
  ++synonyms_;
  return {};
}

// A synonym whose entry was left out is left out too.
Status Writer::ResolveSynonyms() {
  if (synonyms_ == 0) return {};
  if (auto st = db::sqlite::Exec(db_.get(), std::string(kResolveSynonyms)); !st) return st;
  skipped_ += synonyms_ - sqlite3_changes64(db_.get());
  return {};
}

// One raw_entries row per source and headword, in headword order: the
// source's distinct texts of the headword joined by line breaks.
Status Writer::MergeSources() {
  sqlite3* db = db_.get();
  auto rows = PrepareKept(db, kStageSorted);
  if (!rows) return Fail(std::move(rows.error()));
  auto raw = PrepareKept(db, kRawInsert);
  if (!raw) return Fail(std::move(raw.error()));
  auto head = PrepareKept(db, kHeadInsert);
  if (!head) return Fail(std::move(head.error()));
  BindText(*raw, 1, group_.id);
  BindText(*raw, 2, group_.source_language);
  BindText(*raw, 3, group_.target_language);

  std::int64_t source = -1;
  std::string norm;
  std::string headword;
  std::string merged;
  std::int64_t bad = 0;
  struct Seen {
    std::size_t hash;
    std::size_t at;
    std::size_t size;
  };
  std::vector<Seen> seen;
  const auto flush = [&]() -> Status {
    if (source < 0) return {};
    const std::string& name = sources_[static_cast<std::size_t>(source)];
    const auto len = static_cast<std::int64_t>(merged.size());
    BindText(*raw, 4, norm);
    BindText(*raw, 5, name);
    BindText(*raw, 6, merged);
    BindInt(*raw, 7, bad);
    BindInt(*raw, 8, len);
    if (auto st = raw->StepDone(); !st) return st;
    BindInt(*head, 1, sqlite3_last_insert_rowid(db));
    BindText(*head, 2, norm);
    BindText(*head, 3, name);
    BindInt(*head, 4, bad);
    BindInt(*head, 5, len);
    BindText(*head, 6, headword);
    return head->StepDone();
  };
  for (;;) {
    auto more = rows->Step();
    if (!more) return Fail(std::move(more.error().error));
    if (!*more) break;
    const std::int64_t src = sqlite3_column_int64(rows->get(), 0);
    const std::string_view row_norm = ColumnText(*rows, 1);
    if (src != source || row_norm != norm) {
      if (auto st = flush(); !st) return st;
      source = src;
      norm.assign(row_norm);
      headword.assign(ColumnText(*rows, 2));
      merged.clear();
      bad = 0;
      seen.clear();
    }
    const std::string_view text = ColumnText(*rows, 3);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
      return s.hash == hash && std::string_view(merged).substr(s.at, s.size) == text;
    });
    if (repeated) continue;
    if (!merged.empty()) merged += kTextSeparator;
    if (merged.size() + text.size() > kMaxDefinitionBytes)
      return Fail("source " + Quote(sources_[static_cast<std::size_t>(source)]) + ", headword " +
                  Quote(headword) + ": its texts come to more than " + std::to_string(kMaxDefinitionBytes) +
                  " bytes");
    seen.push_back({hash, merged.size(), text.size()});
    merged += text;
    bad += sqlite3_column_int64(rows->get(), 4);
  }
  if (auto st = flush(); !st) return st;
  return db::sqlite::Exec(db, "DROP TABLE temp.stage; DROP TABLE temp.synonym;");
}

Status Writer::WriteEntries() {
  auto insert = PrepareKept(db_.get(), EntriesSql());
  if (!insert) return Fail(std::move(insert.error()));
  BindText(*insert, 1, license_);
  if (auto st = insert->StepDone(); !st) return st;
  entries_ = sqlite3_changes64(db_.get());
  return {};
}

Result<Totals> Writer::Finish() {
  stage_ = Statement();
  synonym_ = Statement();
  const auto note = [this](std::string_view line) {
    if (progress_) progress_->Note(line);
  };
  if (auto st = ResolveSynonyms(); !st) return Fail(std::move(st.error()));
  note("  merging the sources of each headword");
  if (auto st = MergeSources(); !st) return Fail(std::move(st.error()));
  if (auto st = WriteEntries(); !st) return Fail(std::move(st.error()));
  note("  building the full-text index");
  sqlite3* db = db_.get();
  if (auto st = db::sqlite::Exec(db, "INSERT INTO entries_fts(entries_fts) VALUES('rebuild'); COMMIT;"); !st)
    return Fail(std::move(st.error()));
  note("  gathering statistics for the query planner");
  if (auto st = db::sqlite::Exec(db, "ANALYZE;"); !st) return Fail(std::move(st.error()));
  if (auto st = db_.Close(); !st) return Fail(std::move(st.error()));
  return Totals{entries_, static_cast<std::int64_t>(sources_.size()), skipped_};
}

}  // namespace quillix::import
