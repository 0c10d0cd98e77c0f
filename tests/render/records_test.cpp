/*
 * Turns sets of lookup hits into output records and compares both the records and their rendered
 * payloads with literal expectations. The same BuildEntryOutput records are the input of the JSON
 * writer, so the second test covers the path from hit to payload text.
 */
#include "render/records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/hits.h"
#include "render/json.h"
#include "render/xml.h"

namespace quillix::render {
namespace {

using testing::Found;

TEST(Records, OneRecordPerHitWithPlainDefinitionsAndDuplicates) {
  // The overlap count is not the length of the duplicates list: Dup2 has 2 with one duplicate,
  // Dup3 has 3 with three.
  const auto records = BuildEntryOutput(Found({"apple", "bold", "dup2", "dup3", "empty"}).hits);
  const std::vector<EntryOut> want = {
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
  EXPECT_EQ(records, want);
  EXPECT_TRUE(BuildEntryOutput({}).empty());
}

TEST(Records, PayloadDocuments) {
  std::string json;
  AppendPayloadJson(json, {}, {});
  EXPECT_EQ(json, R"({"results":[]})");
  std::string xml;
  AppendPayloadXml(xml, {});
  EXPECT_EQ(xml, "<results></results>");

  const auto records = BuildEntryOutput(Found({"esc", "dup2"}).hits);
  std::string compact;
  AppendPayloadJson(compact, records, {.indent = "", .escape_html = true});
  EXPECT_EQ(
      compact,
      R"({"results":[{"group":"ko-en","headword":"\u003ca\u0026b\u003e \"q\" 's'\t\u0001",)"
      R"("source_dict":"src\u0026\u003cx\u003e","overlap_count":1,"definition":"1 \u003c 2 \u0026\u0026 3 \u003e 2"},)"
      R"({"group":"ko-en","headword":"Dup2","source_dict":"dictA","overlap_count":2,"definition":"shared two",)"
      R"("duplicates":[{"source_dict":"dictA","definition":"only one"}]}]})");
}

}  // namespace
}  // namespace quillix::render
