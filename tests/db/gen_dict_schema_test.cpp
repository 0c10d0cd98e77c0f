// The generator creates its databases with the statements of tools/schema.sql.
#include "../../tools/gen_dict_schema.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

// Dumps each schema object as four lines, sorted by name so that creation order does not matter. A
// file that cannot be opened gives an empty string.
std::string SchemaOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name", -1, &stmt,
                       nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < 4; ++c) {
        // The sql column is NULL for indexes SQLite creates by itself, such as those behind UNIQUE
        // constraints.
        const auto* text = sqlite3_column_text(stmt, c);
        out.append(text ? reinterpret_cast<const char*>(text) : "NULL").append("\n");
      }
    // sqlite3_close refuses a connection that still has an open statement, so this comes first;
    // finalizing null is harmless.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

TEST(GenDictSchema, SameAsReferenceSchema) {
  const auto reference = std::filesystem::path(__FILE__).parent_path() / "../../tools/schema.sql";
  std::ifstream in(reference);
  ASSERT_TRUE(in) << reference;
  std::stringstream text;
  text << in.rdbuf();
  TempDir dir;
  MakeDb(dir.file("reference.db"), text.str());
  MakeDb(dir.file("generated.db"), gen::kSchemaSql);
  const std::string want = SchemaOf(dir.file("reference.db"));
  // Without this check two empty dumps would compare equal and the test would pass without
  // comparing anything.
  EXPECT_NE(want.find("entries_fts"), std::string::npos);
  EXPECT_EQ(SchemaOf(dir.file("generated.db")), want);
}

}  // namespace
}  // namespace quillix::db
