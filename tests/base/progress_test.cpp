/*
 * Checks the exact text of progress lines and byte sizes, and that a disabled bar writes nothing
 * to stderr.
 */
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

TEST(Progress, NothingIsDrawnWhenDisabled) {
  ::testing::internal::CaptureStderr();
  ProgressBar bar(false);
  bar.Start(100);
  bar.Advance(100);
  bar.SetItems(3, "entries");
  bar.Note("sorting");
  bar.Finish();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quillix
