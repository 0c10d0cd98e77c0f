// A connection's handles: several statements run side by side, one more
// waits for a free handle until its deadline, and every handle reads the
// file that was there when the connection opened.
#include "db/connection.h"

#include <filesystem>
#include <vector>

#include "dict_fixture.h"

namespace quillix::db {
namespace {

using namespace quillix::db::testing;  // NOLINT

TEST(Connection, HandlesSideBySideAndTheFileTheyOpened) {
  TempDir dir;
  MakeDictionary(dir.file("a.db"), {{.headword = "old", .definition = "d"}});
  MakeDictionary(dir.file("b.db"), {{.headword = "new", .definition = "d"}});
  auto conn = Connection::Open(dir.file("a.db"), false, 3);
  ASSERT_TRUE(conn) << conn.error().message();
  // A file renamed over the path after the open is not read by any handle.
  std::filesystem::rename(dir.file("b.db"), dir.file("a.db"));

  const Context ctx = Context::Background();
  std::vector<Cursor> cursors;
  for (int i = 0; i < 3; ++i) {
    auto cursor = (*conn)->Start(ctx, "SELECT headword FROM entries", {});
    ASSERT_TRUE(cursor) << cursor.error().message();
    auto row = cursor->Next();
    ASSERT_TRUE(row && *row);
    EXPECT_EQ(cursor->row().Text(0).value_or(""), "old") << "handle " << i;
    cursors.push_back(std::move(*cursor));
  }
  // Every handle is held: the next caller waits, up to its deadline.
  const Context soon = Context::WithTimeout(ctx, std::chrono::milliseconds(30));
  auto waiting = (*conn)->Start(soon, "SELECT 1", {});
  ASSERT_FALSE(waiting);
  EXPECT_TRUE(waiting.error().Is(ErrorKind::kDeadlineExceeded)) << waiting.error().message();
  cursors.pop_back();
  EXPECT_TRUE((*conn)->Start(ctx, "SELECT 1", {}));
  cursors.clear();
  EXPECT_TRUE((*conn)->Close());
  EXPECT_FALSE((*conn)->Start(ctx, "SELECT 1", {}));
}

}  // namespace
}  // namespace quillix::db
