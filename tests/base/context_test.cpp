#include "base/context.h"

#include <gtest/gtest.h>

#include <thread>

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

// A request's timeout counts from its arrival, not from when a worker took
// it up; cancelling the request cancels what runs under it.
TEST(Context, TimeoutsUnderAReceivedRequestCountFromItsArrival) {
  auto parent = Context::Background();
  const auto before = Context::Clock::now();
  auto request = Context::Received(parent);
  const auto after = Context::Clock::now();
  EXPECT_FALSE(request.Deadline());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto call = Context::WithTimeout(request, std::chrono::seconds(1));
  EXPECT_GE(*call.Deadline(), before + std::chrono::seconds(1));
  EXPECT_LE(*call.Deadline(), after + std::chrono::seconds(1));
  EXPECT_EQ(Context::WithTimeout(call, std::chrono::milliseconds(10)).Err()->message(),
            "context deadline exceeded");  // 10 ms after arrival is past
  request.Cancel();
  EXPECT_EQ(call.Err()->message(), "context canceled");
}

}  // namespace
}  // namespace quillix
