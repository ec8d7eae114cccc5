/*
 * Checks how a frequency number and block become a period, and how that period is held against the
 * one of the frame before. Some tests send register writes through the decoder and read the
 * channel state that results; others call the raw calculation or the smoothing alone. Worked
 * numbers pin single results, while sweeps compare the overloads and check bounds and the hold
 * rule.
 */
#include "convert/period_calculator.h"

#include <gtest/gtest.h>

#include "support/whole_frame.h"

namespace convrt::convert {
namespace {

// Period of channel 2 (bank0, k = 1) for a block and fnum, with a previous period.
int period_of(int fnum, int block, int previous = 0) {
  ConverterState state;
  // The default of 0 lets the raw period through: it is either 0 or at least 26, so a nonzero one
  // is never within four of 0.
  state.previous[2].period = static_cast<int16_t>(previous);
  testing::decode_into(
      state, testing::log_of({{0, 0xA4 + 1, (block << 3) | (fnum >> 8)}, {0, 0xA0 + 1, fnum & 0xFF}}));
  EXPECT_EQ(state.scratch[2].fnum, fnum);
  EXPECT_EQ(state.scratch[2].block, kBlockMultipliers[block]);
  return state.current[2].period;
}

TEST(PeriodCalculator, WorkedValues) {
  struct Case {
    int fnum, block, previous, expected;
  };
  // Fnum 617 at block 4 has the raw period 725. A previous 721 or 729 is four away and stays; 720
  // or 730 is five away and gives way to 725.
  const Case cases[] = {
      {1, 1, 0, 0},
      {560, 2, 0, 798},
      {1250, 6, 0, 88},
      {2047, 7, 0, 26},
      {2047, 0, 0, 0},
      {0, 7, 0, 0},
      {4, 1, 0, 0},
      {5, 1, 0, 874},
      {617, 4, 0, 725},
      {620, 4, 725, 725},
      {611, 4, 725, 730},
      {624, 4, 725, 716},
      {617, 4, 721, 721},
      {617, 4, 729, 729},
      {617, 4, 730, 725},
      {617, 4, 720, 725},
      // Halved several times, with ties on the way that go to even.
      {21, 1, 0, 583},
      {808, 1, 0, 554},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(period_of(c.fnum, c.block, c.previous), c.expected)
        << "fnum " << c.fnum << " block " << c.block << " previous " << c.previous;
  }
}

TEST(PeriodCalculator, BlocksOneToThreeAreTheSame) {
  for (int fnum = 0; fnum < 2048; fnum += 7) {
    const int period = PeriodCalculator::raw_period(fnum, 1);
    EXPECT_EQ(PeriodCalculator::raw_period(fnum, 2), period);
    EXPECT_EQ(PeriodCalculator::raw_period(fnum, 3), period);
  }
}

TEST(PeriodCalculator, TableHoldsEveryRegisterPair) {
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      RegisterBank bank{};
      bank[0xA5] = static_cast<int16_t>(high);
      bank[0xA1] = static_cast<int16_t>(low);
      ChannelScratch scratch;
      // Bits 6 and 7 of the high byte take no part: 0x22 and 0xE2, each with low byte 0x69, both
      // mean fnum 617 at block 4.
      const int fnum = (high & 7) * 256 + low;
      const int block = (high & 0x38) >> 3;
      ASSERT_EQ(PeriodCalculator::raw_period(bank, 1, scratch), PeriodCalculator::raw_period(fnum, block));
      ASSERT_EQ(scratch.fnum, fnum);
      ASSERT_EQ(scratch.block, kBlockMultipliers[block]);
    }
  }
}

TEST(PeriodCalculator, EveryPeriodIsZeroOrInRange) {
  for (int block = 0; block < 8; ++block) {
    for (int fnum = 0; fnum < 2048; ++fnum) {
      const int p = PeriodCalculator::raw_period(fnum, block);
      ASSERT_TRUE(p == 0 || (p >= 26 && p <= 1016)) << fnum << " " << block << " gives " << p;
    }
  }
  EXPECT_EQ(PeriodCalculator::raw_period(2047, 7), 26);
}

TEST(PeriodCalculator, SlowDriftIsHeldUntilTheDifferenceReachesFive) {
  // At block 7 one fnum step moves the period by far less than one, so a
  // falling fnum drifts the period up slowly from the held 26.
  ConverterState state;
  state.previous[1].period = 26;
  int held_frames = 0;
  for (int fnum = 2047; fnum > 0; --fnum) {
    // The same state serves every pass, so each frame is compared with the held 26, not the last
    // raw period; 31 first differs by five.
    testing::decode_into(state, testing::log_of({{0, 0xA4, (7 << 3) | (fnum >> 8)}, {0, 0xA0, fnum & 0xFF}}));
    if (state.current[1].period != 26) {
      break;
    }
    ++held_frames;
  }
  EXPECT_EQ(state.current[1].period, 31);
  EXPECT_GT(held_frames, 100);
}

// The one-comparison hold is the plain rule for every period and previous.
TEST(PeriodCalculator, HoldIsWithinFourEitherWay) {
  for (int previous = 0; previous <= 1023; ++previous) {
    for (int period = 0; period <= 1023; ++period) {
      // The bounds are signed: previous 2 gives a lower bound of -3, so periods 0 to 6 are held.
      const bool near = previous - 5 < period && period < previous + 5;
      ASSERT_EQ(PeriodCalculator::smooth(period, previous), near ? previous : period)
          << period << " " << previous;
    }
  }
}

}  // namespace
}  // namespace convrt::convert
