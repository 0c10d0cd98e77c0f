#include "render/records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/store_fixture.h"

namespace quillix::render {
namespace {

using RecordsTest = testing::StoreFixture;

TEST_F(RecordsTest, OneRecordPerEntryWithPlainDefinitionsAndDuplicates) {
  auto records = buildEntryOutput(ctx_, *store_, Lookup({"apple", "bold", "dup2", "dup3", "empty"}), "");
  ASSERT_TRUE(records.has_value()) << records.error().message();
  const std::vector<entryOut> want = {
      {"ko-en", "Apple", "dictA", 1, "a fruit", {}},
      {"ko-en", "Bold", "dictA", 1, "run fast", {}},
      {"ko-en", "Dup2", "dictA", 2, "shared two", {{"dictA", "only one"}}},
      {"ko-en",
       "Dup3",
       "dictA",
       3,
       "shared three",
       {{"dictA", "first def"}, {"dictB", "second\ndef"}, {"dictC", "third & bold"}}},
      {"ko-en", "Empty", "dictA", 0, "", {}},
  };
  EXPECT_EQ(*records, want);
  EXPECT_TRUE(buildEntryOutput(ctx_, *store_, {}, "")->empty());
}

TEST_F(RecordsTest, SourcePrefixFiltersDuplicates) {
  auto records = buildEntryOutput(ctx_, *store_, Lookup({"dup2", "dup3"}), " DICTB ");
  ASSERT_TRUE(records.has_value()) << records.error().message();
  ASSERT_EQ(records->size(), 2u);
  EXPECT_TRUE((*records)[0].Duplicates.empty());
  EXPECT_EQ((*records)[1].Duplicates, (std::vector<duplicateOut>{{"dictB", "second\ndef"}}));
}

TEST_F(RecordsTest, FailedDuplicatesQueryDropsAllRecords) {
  // Overlap counts of 1 or less make no query, so the missing table goes unnoticed.
  auto fine = buildEntryOutput(ctx_, *broken_, Lookup(*broken_, {"apple", "empty"}), "");
  ASSERT_TRUE(fine.has_value()) << fine.error().message();
  EXPECT_EQ(fine->size(), 2u);

  auto failed = buildEntryOutput(ctx_, *broken_, Lookup(*broken_, {"apple", "dup2", "dup3"}), "");
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().message(), ::testing::StartsWith("query duplicates: "));
}

TEST_F(RecordsTest, PayloadDocuments) {
  std::string json;
  AppendPayloadJson(json, {}, {});
  EXPECT_EQ(json, R"({"results":[]})");
  std::string xml;
  AppendPayloadXml(xml, {});
  EXPECT_EQ(xml, "<results></results>");

  auto records = buildEntryOutput(ctx_, *store_, Lookup({"esc", "dup2"}), "");
  ASSERT_TRUE(records.has_value()) << records.error().message();
  std::string compact;
  AppendPayloadJson(compact, *records, {.indent = "", .escape_html = true});
  EXPECT_EQ(
      compact,
      R"({"results":[{"group":"ko-en","headword":"\u003ca\u0026b\u003e \"q\" 's'\t\u0001",)"
      R"("source_dict":"src\u0026\u003cx\u003e","overlap_count":1,"definition":"1 \u003c 2 \u0026\u0026 3 \u003e 2"},)"
      R"({"group":"ko-en","headword":"Dup2","source_dict":"dictA","overlap_count":2,"definition":"shared two",)"
      R"("duplicates":[{"source_dict":"dictA","definition":"only one"}]}]})");
}

}  // namespace
}  // namespace quillix::render
