/*
 * Runs short register logs through a `GymCommandTee` into a `DacFrames`, then checks the frame
 * count, the stretch count, the kept stretches and the warning worded from them. The logs are
 * spelled in command bytes: 00 ends a frame, 01 2B 80 switches the DAC on and 01 2B 00 switches it
 * off. Expected frame numbers follow from counting the 00 commands, plus the implicit frame end
 * after a log that stops on a whole command.
 */
#include "format/dac_frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fixtures.h"
#include "support/command_bytes.h"
#include "support/memory_bytes.h"

namespace convrt::format {
namespace {

using testing::hex;

DacFrames frames_of(const std::vector<uint8_t>& log) {
  MemorySink passed;
  DacFrames dac;
  testing::CommandBytes no_commands;
  GymCommandTee tee(passed, no_commands, dac);
  tee.write(log.data(), log.size());
  // Needed before the counts are read: the implicit frame end comes only here, and without it the
  // last frame would be missing.
  tee.finish();
  return dac;
}

TEST(DacFrames, NamesTheFramesInWhichTheDacWasOn) {
  // The row "two stretches" shows the count: frame 1 switches on, frame 2 starts on and switches
  // off, frame 3 is off, frame 4 switches on, and frame 5, closed by the implicit end, switches
  // off. That gives 4 frames in {1, 2} and {4, 5}.
  const struct {
    const char* what;
    const char* log;
    uint64_t frames;
    std::vector<DacFrames::Stretch> stretches;
  } cases[] = {
      {"never on", "01 2A 80 00 00", 0, {}},
      {"on from the second frame to the end, the implicit frame end included",
       "00 01 2B 80 00 00",
       3,
       {{2, 4}}},
      {"on and off within frame 2 counts it", "00 01 2B 80 01 2A 10 01 2B 00 00 00", 1, {{2, 2}}},
      {"off at the start of frame 3: on at its start counts it",
       "00 01 2B 80 00 01 2B 00 00 00",
       2,
       {{2, 3}}},
      {"only the top bit switches it", "01 2B 7F 00 00", 0, {}},
      {"through port 1 nothing switches", "02 2B 80 00 00", 0, {}},
      {"a frame the end cuts is none", "00 01 2B 80 01 2A", 0, {}},
      {"two stretches", "01 2B 80 00 01 2B 00 00 00 01 2B 80 00 01 2B 00", 4, {{1, 2}, {4, 5}}},
  };
  for (const auto& c : cases) {
    const DacFrames dac = frames_of(hex(c.log));
    EXPECT_EQ(dac.frames(), c.frames) << c.what;
    EXPECT_EQ(dac.stretches(), c.stretches.size()) << c.what;
    EXPECT_EQ(dac.first_stretches(), c.stretches) << c.what;
  }
}

TEST(DacFrames, KeepsTheFirstStretchesAndCountsTheRest) {
  std::vector<uint8_t> log;
  for (int i = 0; i < 20; ++i) {
    // Frames 3i + 1 and 3i + 2 with the DAC on (switched off in the
    // second), 3i + 3 off.
    log.insert(log.end(), {1, 0x2B, 0x80, 0, 1, 0x2B, 0, 0, 0});
  }
  const DacFrames dac = frames_of(log);
  EXPECT_EQ(dac.frames(), 40U);
  EXPECT_EQ(dac.stretches(), 20U);
  ASSERT_EQ(dac.first_stretches().size(), DacFrames::kKept);
  // The eighth stretch comes from i = 7: 3 * 7 + 1 = 22 and 23.
  EXPECT_EQ(dac.first_stretches().back(), (DacFrames::Stretch{22, 23}));
}

TEST(DacFrames, TheWarningNamesTheFirstStretches) {
  EXPECT_EQ(sampled_channel6_warning(frames_of(hex("00 00 01 2B 80 01 2B 00 00")), 4),
            "channel 6 played DAC samples, not FM, in frame 3 (1 frame); the stream's channel 4 holds its FM "
            "registers there, which were not heard");
  // Eleven stretches of one frame each, three more than are kept; a stretch of one frame is
  // written as a single number.
  std::vector<uint8_t> log;
  for (int i = 0; i < 11; ++i) {
    // Frame 2i + 1 with the DAC on, 2i + 2 off.
    log.insert(log.end(), {1, 0x2B, 0x80, 1, 0x2B, 0, 0, 0});
  }
  EXPECT_EQ(
      sampled_channel6_warning(frames_of(log), 1),
      "channel 6 played DAC samples, not FM, in frames 1, 3, 5, 7, 9, 11, 13, 15 and 3 more stretches (11 "
      "frames); the stream's channel 1 holds its FM registers there, which were not heard");
  // Drops the last 8 of the 11 eight-byte groups, leaving frames 1 to 6. The new bytes switch on
  // in frame 7 and off in frame 9, which the implicit end closes, so 3 + 3 = 6 frames.
  log.resize(log.size() - 8 * 8);
  log.insert(log.end(), {1, 0x2B, 0x80, 0, 0, 1, 0x2B, 0});
  EXPECT_EQ(sampled_channel6_warning(frames_of(log), 5),
            "channel 6 played DAC samples, not FM, in frames 1, 3, 5, 7-9 (6 frames); the stream's channel 5 "
            "holds its FM registers there, which were not heard");
}

}  // namespace
}  // namespace convrt::format
