// The clock and pacing arithmetic: due frames from the tick count and from
// an audio position, the 16-bit lag, the pacing decision and the statistics.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/clocks.h"
#include "platform/text.h"

namespace {

using engine::Pace;

struct TickCase {
  uint32_t startTick;
  uint32_t nowTick;
  int32_t clockFrames;
  int32_t spanMs;
  int32_t expected;
};

TEST(TickClock, DueFrameFromElapsedTicks) {
  const TickCase cases[] = {
      {1000, 1000, 250, 10000, 1},         // the first frame is due at once
      {1000, 1040, 250, 10000, 2},         // 25 frames a second
      {1000, 1039, 250, 10000, 1},         // truncated
      {0xFFFFFFF0u, 0x18, 250, 10000, 2},  // elapsed 40 ms across the 32-bit wrap
      // More than 2^31 ms elapsed: unsigned, and the product in 64 bits.
      {0, 3000000000u, 250, 10000, 75000001},
      {0, 10000, 250, 10000, 251},
  };
  for (const TickCase& c : cases) {
    uint32_t elapsed = c.nowTick - c.startTick;
    EXPECT_EQ(engine::tickDueFrame(elapsed, c.clockFrames, c.spanMs, 7), c.expected)
        << c.startTick << " -> " << c.nowTick;
  }
}

TEST(TickClock, ZeroSpanMakesTheLoopsFrameDueInsteadOfDividing) {
  EXPECT_EQ(engine::tickDueFrame(500, 0, 0, 7), 7);
  EXPECT_EQ(engine::tickDueFrame(500, 3, 0, 12), 12);
}

TEST(ClockSpan, FramesOverRateTruncated) {
  EXPECT_EQ(engine::clockSpanFor(250, 25.0), 10000);
  EXPECT_EQ(engine::clockSpanFor(1, 29.97), 33);
  EXPECT_EQ(engine::clockSpanFor(0, 25.0), 0);
  // A rate that is no rate gives no span rather than a division by zero.
  EXPECT_EQ(engine::clockSpanFor(250, 0.0), 0);
  EXPECT_EQ(engine::clockSpanFor(250, -5.0), 0);
  EXPECT_EQ(engine::clockSpanFor(2000000000, 0.001), INT32_MAX);
}

TEST(AudioClock, DueFrameFromBlockPosition) {
  int32_t due = -1;
  ASSERT_TRUE(engine::audioDueFrame(8192, 250, 1764000, &due));
  EXPECT_EQ(due, 250 * 8192 / 1764000 + 1);
  // The position is an unsigned 32-bit value; the arithmetic is 64-bit.
  ASSERT_TRUE(engine::audioDueFrame(0x80000000u, 250, int64_t{1} << 32, &due));
  EXPECT_EQ(due, 126);
  ASSERT_TRUE(engine::audioDueFrame(1764000, 250, 1764000, &due));
  EXPECT_EQ(due, 251);
}

TEST(AudioClock, NoSpanLeavesTheDueFrameAlone) {
  int32_t due = 42;
  EXPECT_FALSE(engine::audioDueFrame(4096, 250, 0, &due));
  EXPECT_FALSE(engine::audioDueFrame(4096, 250, -100, &due));
  EXPECT_EQ(due, 42);
}

TEST(Lag, SixteenBitsSigned) {
  EXPECT_EQ(engine::lagOf(5, 5), 0);
  EXPECT_EQ(engine::lagOf(4, 5), -1);
  EXPECT_EQ(engine::lagOf(-99, 1), -100);
  EXPECT_EQ(engine::lagOf(65536 + 5, 5), 0);       // a wrap counts as on time
  EXPECT_EQ(engine::lagOf(65536 + 4, 5), -1);
  EXPECT_EQ(engine::lagOf(5 + 32768, 5), -32768);
  EXPECT_EQ(engine::lagOf(5 + 32767, 5), 32767);
}

struct PaceCase {
  int16_t lag;
  int32_t maxLag;
  Pace expected;
};

TEST(Pacing, OnTimeLateOrEarly) {
  const PaceCase cases[] = {
      {-1, 10, Pace::OnTime},  {-2, 10, Pace::Early},   {0, 10, Pace::OnTime},
      {9, 10, Pace::OnTime},   {10, 10, Pace::Late},    {12, 10, Pace::Late},
      {-100, 10, Pace::Early},
      // maxLag 0: only a lag of exactly -1 is on time; lag 0 waits.
      {-1, 0, Pace::OnTime},   {0, 0, Pace::Early},     {1, 0, Pace::Late},
      // maxLag below 0: nothing is on time.
      {-1, -1, Pace::Early},   {0, -1, Pace::Early},    {3, -1, Pace::Late},
  };
  for (const PaceCase& c : cases) {
    EXPECT_EQ(engine::paceFor(c.lag, c.maxLag), c.expected) << c.lag << " / " << c.maxLag;
  }
}

TEST(Statistics, TextForOneHundredPlayedTenDropped) {
  char16_t text[256];
  engine::statisticsText(text, 256, 10, 100, 100, 25.0);
  EXPECT_EQ(plat::toUtf8(text), "Dropped: 10\r\nPlayed: 100\r\nTotal: 100\r\nAvg FPS: 22.52");
  EXPECT_NEAR(engine::averageFps(10, 100, 25.0), 25.0 * 91 / 101, 1e-5);
}

TEST(Statistics, TextIsCutToItsBuffer) {
  char16_t text[8];
  engine::statisticsText(text, 8, 1, 2, 3, 25.0);  // truncated, terminated
  EXPECT_EQ(plat::wlen(text), 7u);
}

}  // namespace
