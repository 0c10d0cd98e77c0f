// A small dictionary database for the rendering tests, opened twice: as it
// is, and with raw_entries dropped so that every duplicates query fails.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "db/store.h"
#include "support/fixture.h"

namespace quillix::render::testing {

// The entries match SampleHits, with its map keys as normalized_headword. Inside the SQL literal a
// quote is doubled, and char(9) and char(1) add the tab and control character that end the "esc"
// headword. In raw_entries, definition_len is set by hand: the dup3 rows have 30, 20 and 10,
// though "first def" has 9 characters. The last row gives "apple", whose overlap_count is 1, a raw
// definition that SampleHits does not list among its duplicates.
inline constexpr std::string_view kRenderRows = R"sql(
INSERT INTO entries(id, dictionary_group_id, source_language, target_language, normalized_headword,
                    headword, definition_text, source_dict, license_tag, overlap_count) VALUES
  (1, 'ko-en', 'ko', 'en', 'apple', 'Apple', 'a fruit', 'dictA', 'cc', 1),
  (2, 'ko-en', 'ko', 'en', 'empty', 'Empty', '', 'dictA', 'cc', 0),
  (3, 'ko-en', 'ko', 'en', 'multi', 'Multi', 'line one<br>line two', 'dictB', 'cc', 1),
  (4, 'ko-en', 'ko', 'en', 'esc', '<a&b> "q" ''s''' || char(9) || char(1), '1 &lt; 2 &amp;&amp; 3 &gt; 2',
      'src&<x>', 'cc', 1),
  (5, 'ko-en', 'ko', 'en', 'dup2', 'Dup2', 'shared two', 'dictA', 'cc', 2),
  (6, 'ko-en', 'ko', 'en', 'dup3', 'Dup3', 'shared three', 'dictA', 'cc', 3),
  (7, 'ko-en', 'ko', 'en', 'bold', 'Bold', '<b>run</b> fast', 'dictA', 'cc', 1),
  (8, 'ko-en', 'ko', 'en', 'sub', 'Sub', 'ab. 가다1 [동사] 움직이다.', 'dictA', 'cc', 1);
INSERT INTO raw_entries(id, dictionary_group_id, source_language, target_language, normalized_headword,
                        source_dict, definition_text, bad_char_count, definition_len) VALUES
  (1, 'ko-en', 'ko', 'en', 'dup2', 'dictA', 'only one', 0, 8),
  (2, 'ko-en', 'ko', 'en', 'dup3', 'dictA', 'first def', 0, 30),
  (3, 'ko-en', 'ko', 'en', 'dup3', 'dictB', 'second<br>def', 0, 20),
  (4, 'ko-en', 'ko', 'en', 'dup3', 'dictC', 'third & <b>bold</b>', 0, 10),
  (5, 'ko-en', 'ko', 'en', 'apple', 'dictZ', 'never shown', 0, 5);
)sql";

// The databases are made once per test suite; the tests only read them.
class StoreFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<quillix::testing::TempDir>();
    // The schema goes first because the inserts need its tables.
    const std::string rows = std::string(quillix::testing::DictionarySchema()) + std::string(kRenderRows);
    quillix::testing::MakeDb(dir_->file("good.db"), rows);
    // The table is dropped after the same inserts, so entries can still be looked up here and only
    // queries on raw_entries fail.
    quillix::testing::MakeDb(dir_->file("broken.db"), rows + "DROP TABLE raw_entries;");
    auto s = db::Store::Open(dir_->file("good.db"));
    // A failed ASSERT returns from this function at once, which leaves the remaining store
    // pointers null.
    ASSERT_TRUE(s.has_value()) << s.error().message();
    store_ = std::move(*s);
    auto b = db::Store::Open(dir_->file("broken.db"));
    ASSERT_TRUE(b.has_value()) << b.error().message();
    broken_ = std::move(*b);
  }
  static void TearDownTestSuite() {
    // Both stores are released before the directory that holds their files.
    store_.reset();
    broken_.reset();
    dir_.reset();
  }
  // A null store ends the test here, before its body can dereference it.
  void SetUp() override { ASSERT_TRUE(store_ && broken_); }

  // The entries of the given headwords, one exact lookup each, in this order.
  static std::vector<db::Entry> Lookup(const db::Store& store, const std::vector<std::string_view>& terms) {
    std::vector<db::Entry> out;
    for (std::string_view t : terms) {
      auto found = store.Exact(Context::Background(), "ko-en", t, 10, "");
      // ASSERT needs a function that returns void, so this one uses EXPECT and goes on. A failed
      // lookup adds nothing, and the result is then shorter than terms.
      EXPECT_TRUE(found.has_value() && found->size() == 1) << t;
      if (found) out.insert(out.end(), found->begin(), found->end());
    }
    return out;
  }
  // Looks in the intact database.
  static std::vector<db::Entry> Lookup(const std::vector<std::string_view>& terms) {
    return Lookup(*store_, terms);
  }

  // Static, so all tests of a suite share them; inline lets the header define them.
  static inline std::unique_ptr<quillix::testing::TempDir> dir_;
  static inline std::unique_ptr<db::Store> store_;
  static inline std::unique_ptr<db::Store> broken_;
  Context ctx_ = Context::Background();
};

}  // namespace quillix::render::testing
