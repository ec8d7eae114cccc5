/*
 * Holds the reference conversion to fixed outputs, periods and end states, so that it can serve as
 * an oracle. The inputs are small logs in which 0 ends a frame and 1 or 2 starts a three-byte
 * register write to port 0 or 1. Some tests look at the output bytes and the state after the run;
 * others stop the run at a chosen read and expect a prefix of the full output.
 */
#include "support/reference_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/converter_state.h"
#include "support/fixtures.h"

namespace convrt::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Port-0 writes that give channel 1 this frequency number and block.
Bytes set_channel1_frequency(int fnum, int block) {
  // The top three of the number's 11 bits share a byte with the block: 617 (0x269) at block 4
  // gives 0x22, then 0x69.
  return {1, 0xA4, static_cast<uint8_t>(block << 3 | fnum >> 8), 1, 0xA0, static_cast<uint8_t>(fnum & 0xFF)};
}

TEST(Reference, CompleteRunGivesTheDocumentedBytesAndLeavesNineIdleFrames) {
  convert::ConverterState state;
  EXPECT_EQ(reference_convert(complete_run_log(), &state), complete_run_output());
  EXPECT_EQ(state.idle_frames, 9);
  EXPECT_EQ(state.previous[1].period, 725);
  EXPECT_EQ(state.previous[1].level, 28);
  EXPECT_EQ(state.key[1], 0);
  EXPECT_EQ(state.key_previous[1], 0);
  EXPECT_EQ(state.scratch[1].fnum, 0x269);
  EXPECT_EQ(state.scratch[1].block, 8);
  EXPECT_EQ(state.scratch[1].algorithm, 7);
}

// A run of idle frames becomes one byte, 32 plus their count. The 31 zeros and the implicit last
// frame end make 32 frames: the first gives the record, the other 31 give 63. The header must be
// skipped whole, or its zeros would count as frame ends.
TEST(Reference, ShortLogs) {
  Bytes header_only(256, 0);
  header_only[0] = 'G';
  Bytes idle = empty_log_output();
  idle.push_back(63);
  const struct {
    const char* name;
    Bytes log;
    Bytes expected;
  } cases[] = {
      {"empty", {}, empty_log_output()},
      {"thirty-one frame ends", Bytes(31, 0), idle},
      {"header and nothing else", header_only, empty_log_output()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reference_convert(c.log), c.expected) << c.name;
  }
}

TEST(Reference, PeriodsOfTheFirstFrame) {
  const struct {
    int fnum;
    int block;
    int period;
  } cases[] = {
      {560, 2, 798}, {1250, 6, 88}, {2047, 7, 26}, {617, 4, 725}, {21, 1, 583}, {808, 1, 554},
  };
  for (const auto& c : cases) {
    const Bytes out = reference_convert(set_channel1_frequency(c.fnum, c.block));
    // Preamble, frame marker, then channel 1's period event comes first.
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out[5], 32);
    // 725 is 2 * 256 + 213, so its two bytes are 130 and 213.
    EXPECT_EQ(out[6], 128 + c.period / 256) << c.fnum << " at block " << c.block;
    EXPECT_EQ(out[7], c.period % 256) << c.fnum << " at block " << c.block;
  }
}

// 721 is 4 away from 725 and 730 is 5 away, so the two cases sit on either side of the limit.
TEST(Reference, SmoothingHoldsANearPeriodAndPassesAFarOne) {
  Bytes log = set_channel1_frequency(617, 4);  // 725
  log.push_back(0);
  const Bytes near = set_channel1_frequency(620, 4);  // 721: held at 725
  log.insert(log.end(), near.begin(), near.end());
  log.push_back(0);
  const Bytes far = set_channel1_frequency(611, 4);  // 730: passes
  log.insert(log.end(), far.begin(), far.end());
  log.push_back(0);

  convert::ConverterState state;
  const Bytes out = reference_convert(log, &state);
  // One unchanged frame before the record that carries only the new period.
  const Bytes tail = {33, 130, 730 - 512};
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(Bytes(out.end() - 3, out.end()), tail);
  // The 2 is channel 1's period event in the first record; the held frame only raises the tail's
  // marker from 32 to 33.
  EXPECT_EQ(out.size(), empty_log_output().size() + 2 + tail.size());
  EXPECT_EQ(state.previous[1].period, 730);
  EXPECT_EQ(state.idle_frames, 1);  // the implicit final frame end
}

TEST(Reference, FailedReadKeepsWhatWasWrittenBefore) {
  const Bytes log = complete_run_log();
  const Bytes full = reference_convert(log);
  EXPECT_EQ(reference_convert_until_read_fails(log, 0), Bytes(5, 0));
  // Three frame ends read: frame 1's record is out, nothing of frame 4.
  EXPECT_EQ(reference_convert_until_read_fails(log, 27), Bytes(full.begin(), full.begin() + 39));
  EXPECT_EQ(reference_convert_until_read_fails(log, 30), Bytes(full.begin(), full.begin() + 39));
  EXPECT_EQ(reference_convert_until_read_fails(log, 31), Bytes(full.begin(), full.begin() + 41));
  for (size_t readable = 0; readable <= log.size() + 1; ++readable) {
    const Bytes part = reference_convert_until_read_fails(log, readable);
    ASSERT_LE(part.size(), full.size());
    EXPECT_EQ(part, Bytes(full.begin(), full.begin() + part.size())) << readable;
  }
  // The read at index log.size() yields the zero that ends the last frame, so it has to succeed
  // for the output to be whole.
  EXPECT_EQ(reference_convert_until_read_fails(log, log.size() + 1), full);
}

TEST(Reference, KeyOnWithoutFrameEndNeedsTheReadPastTheEnd) {
  const Bytes log = {1, 0x28, 0xF0};
  Bytes full = empty_log_output();
  full.insert(full.begin() + 12, 65);  // channel 1 key on, after its release event
  EXPECT_EQ(reference_convert(log), full);
  // Three reads take in the write but no frame end, so only the preamble is out.
  EXPECT_EQ(reference_convert_until_read_fails(log, 3), Bytes(5, 0));
  EXPECT_EQ(reference_convert_until_read_fails(log, 4), full);
}

TEST(Reference, RateRegistersAreMaskedInPlaceExceptSlot12SecondDecay) {
  convert::ConverterState state;
  reference_convert(Bytes{1, 0x5C, 0xFF, 1, 0x7C, 0xFF, 2, 0x6E, 0xFF, 2, 0x7E, 0xFF}, &state);
  // 0xFF keeps its low five bits here, while 0x7C and 0x7E stay 0xFF in the bank and only the
  // derived value is limited.
  EXPECT_EQ(state.bank0[0x5C], 0x1F);
  EXPECT_EQ(state.bank0[0x7C], 0xFF);
  EXPECT_EQ(state.bank1[0x6E], 0x1F);
  EXPECT_EQ(state.bank1[0x7E], 0xFF);
  EXPECT_EQ(state.current[1].attack, 31);
  EXPECT_EQ(state.current[1].decay2, 44);  // limited when written
}

}  // namespace
}  // namespace convrt::testing
