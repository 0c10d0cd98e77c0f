#include "base/progress.h"

#include <gtest/gtest.h>

namespace quillix {
namespace {

TEST(Progress, LineShowsBytesTotalAndRate) {
  EXPECT_EQ(ProgressLine(512, 0, 1), "  512 B  512 B/s");
  // 3 of 12 MiB is 25%, and 3 MiB in 2 seconds is 1.5 MiB/s.
  EXPECT_EQ(ProgressLine(3 << 20, 12 << 20, 2), "  3.0 MiB / 12.0 MiB (25%)  1.5 MiB/s");
  // A negative total hides total and percentage; zero elapsed time gives rate 0.
  EXPECT_EQ(ProgressLine(0, -1, 0), "  0 B  0 B/s");
  EXPECT_EQ(ByteText(std::int64_t{5} << 40), "5.0 TiB");
  EXPECT_EQ(ByteText(1536), "1.5 KiB");
  EXPECT_EQ(ProgressLine(2048, 4096, 1, "12 entries"), "  12 entries, 2.0 KiB / 4.0 KiB (50%)  2.0 KiB/s");
}

// The phases after reading: a line each, a spinner while it works, "done"
// and the time it took at its end.
TEST(Progress, PhasesDrawALineEach) {
  EXPECT_EQ(PhaseLine("merging", 0, 0.04, false), "  merging |  0.0 s");
  EXPECT_EQ(PhaseLine("merging", 5, 12.5, false), "  merging /  12.5 s");
  EXPECT_EQ(PhaseLine("merging", 5, 61.5, true), "  merging done  61.5 s");
  ::testing::internal::CaptureStderr();
  ProgressBar bar(true);
  bar.Start(10);
  bar.Phase("full-text index");
  bar.Tick();  // too soon after the last drawing to draw again
  bar.Phase("statistics");
  bar.Finish();
  bar.Finish();  // nothing more to end
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\r\x1b[K  full-text index |  0.0 s\r\x1b[K  full-text index done  0.0 s\n"
            "\r\x1b[K  statistics |  0.0 s\r\x1b[K  statistics done  0.0 s\n");
}

TEST(Progress, NothingIsDrawnWhenDisabled) {
  ::testing::internal::CaptureStderr();
  ProgressBar bar(false);
  bar.Start(100);
  bar.Advance(100);
  bar.SetItems(3, "entries");
  bar.Note("sorting");
  bar.Phase("merging");
  bar.Tick();
  bar.Finish();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quillix
