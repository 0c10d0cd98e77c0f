#include "base/context.h"

#include <gtest/gtest.h>

namespace quillix {
namespace {

TEST(Context, DeadlineAndCancel) {
  auto parent = Context::Background();
  EXPECT_FALSE(parent.Err());
  auto past = Context::WithTimeout(parent, std::chrono::nanoseconds(-1));
  EXPECT_EQ(past.Err()->message(), "context deadline exceeded");
  auto huge = Context::WithTimeout(parent, std::chrono::nanoseconds::max());
  EXPECT_FALSE(huge.Err());
  parent.Cancel();
  EXPECT_EQ(huge.Err()->message(), "context canceled");
}

}  // namespace
}  // namespace quillix
