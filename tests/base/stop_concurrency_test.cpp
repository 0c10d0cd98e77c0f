// The stop signals in one process: the handler cancels the context that the
// command's threads read, and a command that returns within the grace goes
// on as if nothing ended it, with the earlier actions back.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/stop.h"

namespace quillix {
namespace {

using namespace std::chrono_literals;

TEST(StopSignalsConcurrency, FirstSignalCancelsTheContextAndReturningKeepsTheProcess) {
  for (const int sig : kStopSignals) signal(sig, SIG_DFL);  // whatever the test runner ignores
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGINT}) {  // installed again after each
    SCOPED_TRACE(strsignal(sig));
    const Context ctx = Context::Background();
    auto signals = StopSignals::Install(ctx);
    ASSERT_TRUE(signals) << signals.error().message();
    EXPECT_FALSE(StopSignals::Install(ctx)) << "one at a time";

    kill(getpid(), sig);
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!ctx.Done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(ctx.Done());
    EXPECT_EQ(ctx.Err()->message(), "context canceled");
    pollfd p{.fd = (*signals)->fd(), .events = POLLIN, .revents = 0};
    EXPECT_EQ(poll(&p, 1, 0), 1) << "the stop descriptor is readable";
    signals->reset();  // well within the grace
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A stop signal ignored before (nohup, a background job) stays ignored.
TEST(StopSignalsConcurrency, AnIgnoredSignalStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  const Context ctx = Context::Background();
  {
    auto signals = StopSignals::Install(ctx);
    ASSERT_TRUE(signals) << signals.error().message();
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    kill(getpid(), SIGHUP);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ctx.Done());
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace quillix
