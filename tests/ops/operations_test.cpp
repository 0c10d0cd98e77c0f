// What the front ends rely on in every row of the table of operations.
#include "ops/operations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillix::ops {
namespace {

TEST(Operations, NamesAreUniqueAndFound) {
  std::set<std::string_view> words;
  for (const Operation& op : Operations()) {
    EXPECT_TRUE(words.insert(op.name).second) << op.name;
    EXPECT_EQ(FindCommand(op.name), &op);
    for (std::string_view alias : op.aliases) EXPECT_EQ(FindCommand(alias), &op) << alias;
    EXPECT_EQ(&Get(op.id), &op) << op.name;
  }
  EXPECT_EQ(FindCommand("Groups"), nullptr);  // words compare exactly
  EXPECT_EQ(Find("serve", kRest), nullptr);   // console only
  EXPECT_EQ(Find("exact", kRest), &Get(Id::kExact));
}

// A tool has what a client shows; a lookup has its text on every front end
// it is offered on; an option of the console has a help line.
TEST(Operations, RowsAreCompleteForTheirFrontEnds) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(std::string(op.name));
    if (op.on(kMcp)) {
      EXPECT_FALSE(op.title.empty());
      EXPECT_FALSE(op.description.empty());
      EXPECT_NE(op.answer, Answer::kNone);
    }
    std::set<std::string_view> options;
    for (const Param& p : op.params) {
      SCOPED_TRACE(std::string(p.name));
      if (p.console()) {
        EXPECT_FALSE(p.option_help.empty());
        EXPECT_TRUE(options.insert(p.option).second);
      }
      if (p.required) {
        EXPECT_EQ(p.type, Type::kText);
        EXPECT_EQ(p.rest, op.on(kRest));
        EXPECT_EQ(p.mcp(), op.on(kMcp));
        EXPECT_EQ(p.console(), op.on(kConsole));
      }
    }
    if (op.on(kRest)) {
      EXPECT_NE(op.Find("timeout"), nullptr);
    }
  }
}

}  // namespace
}  // namespace quillix::ops
