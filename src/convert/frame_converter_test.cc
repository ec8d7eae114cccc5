#include "convert/frame_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/byte_writer.h"
#include "format/event_codes.h"
#include "support/reference_conversion.h"
#include "support/whole_frame.h"

namespace convrt::convert {
namespace {

using testing::decode_into;

/// The record of the first frame of any log whose registers are all zero:
/// channels 1 to 5 go from the zeros of creation to level 31, sustain 127
/// and release 1.
const std::vector<uint8_t> kFirstRecord = {32, 0,  31, 20, 32, 25, 8,  1,  31, 21, 32, 26, 8,  2,  31, 22,
                                           32, 27, 8,  3,  31, 23, 32, 28, 8,  4,  31, 24, 32, 29, 8};

/// The bytes after that first record, which they must begin with.
std::vector<uint8_t> after_first_record(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kFirstRecord.size() ||
      !std::equal(kFirstRecord.begin(), kFirstRecord.end(), bytes.begin())) {
    ADD_FAILURE() << "the first frame's record is not the one of zero registers";
    return {};
  }
  return {bytes.begin() + static_cast<std::ptrdiff_t>(kFirstRecord.size()), bytes.end()};
}

TEST(FrameRecords, UnchangedFramesCountToAnIdleMarker) {
  // A log of n frame ends runs n + 1 frame steps, the implicit last one
  // included: the first changes the values, the others do not.
  ConverterState state;
  EXPECT_EQ(decode_into(state, std::vector<uint8_t>(format::kIdleRun - 1, 0)), kFirstRecord);
  EXPECT_EQ(state.idle_frames, format::kIdleRun - 1);
  state = {};
  EXPECT_EQ(after_first_record(decode_into(state, std::vector<uint8_t>(format::kIdleRun, 0))),
            std::vector<uint8_t>{format::kIdleMarker});
  EXPECT_EQ(state.idle_frames, 0);
}

TEST(FrameRecords, ChangedFrameWritesMarkerAndEventsInTableOrder) {
  // Channel 2 (port 0, k = 1) in algorithm 0, whose values come from slot
  // +12 alone, after seven unchanged frames.
  std::vector<uint8_t> log(8, 0);
  const std::vector<uint8_t> writes = {
      1, 0xA5, 0x22, 1, 0xA1, 0x69,  // block 4, fnum 617: period 725
      1, 0x4D, 0x73,                 // total level 115: level 3
      1, 0x5D, 0x05, 1, 0x6D, 0x02,  // attack 5, decay1 2
      1, 0x7D, 0x12,                 // decay2 18
      1, 0x8D, 0x14,                 // sustain level 1: sustain 119; release rate 4: release 9
      1, 0x28, 0xF1,                 // key on
      0};
  log.insert(log.end(), writes.begin(), writes.end());
  ConverterState state;
  EXPECT_EQ(after_first_record(decode_into(state, log)),
            (std::vector<uint8_t>{32 + 7, 134, 213, 1, 3, 6, 2, 11, 1, 16, 40, 21, 30, 26, 72, 67}));
  EXPECT_EQ(state.current[2], (ChannelParams{725, 3, 5, 2, 18, 119, 9}));
  EXPECT_EQ(state.previous[2], state.current[2]);
  EXPECT_EQ(state.key_previous[2], 1);
  EXPECT_EQ(state.idle_frames, 1);  // the implicit last frame end changed nothing
}

TEST(FrameRecords, Decay2AboveTheLimitMakesEveryFrameChanged) {
  ConverterState state;
  const std::vector<uint8_t> bytes = decode_into(state, {1, 0x7C, 50, 0, 0});
  // Channel 1's decay2 event is limited to 44 in the first record, and each
  // later frame is a record of its own with no event.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
            (std::vector<uint8_t>{32, 0, 31, 15, 242, 20, 32, 25, 8}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 2, bytes.end()), (std::vector<uint8_t>{32, 32}));
  EXPECT_EQ(bytes.size(), kFirstRecord.size() + 2 + 2);
  EXPECT_EQ(state.previous[1].decay2, format::kDecay2Limit);
  EXPECT_EQ(state.current[1].decay2, format::kDecay2Limit);
}

TEST(FrameRecords, RetriggerOfAChannelAlreadyOn) {
  ConverterState state;
  const std::vector<uint8_t> bytes = decode_into(state, {1, 0x28, 0xF2, 0, 1, 0x28, 0xF2, 0});
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 2, bytes.end()), (std::vector<uint8_t>{32, 69}));
  EXPECT_EQ(bytes.size(), kFirstRecord.size() + 1 + 2);
}

// Frequency writes whose period stays held change nothing: their frames are
// unchanged ones, counted, as the reference makes them; a move of five or
// more is a record.
TEST(FrameRecords, AHeldPeriodLeavesItsFrameUnchanged) {
  // Channel c's frequency registers: block 4, `fnum`.
  const auto channel_fnum = [](int c, int fnum) {
    const auto port = static_cast<uint8_t>(1 + format::port_of(c));
    const auto k = static_cast<uint8_t>(format::channel_in_port(c));
    return std::vector<uint8_t>{port, static_cast<uint8_t>(0xA4 + k), static_cast<uint8_t>(0x20 | fnum >> 8),
                                port, static_cast<uint8_t>(0xA0 + k), static_cast<uint8_t>(fnum & 0xFF)};
  };
  std::vector<uint8_t> log;
  for (const int fnum : {617, 618, 616, 617, 618}) {  // period 725, then a vibrato a step either way
    const std::vector<uint8_t> frame = channel_fnum(1, fnum);
    log.insert(log.end(), frame.begin(), frame.end());
    log.push_back(0);
  }
  ConverterState state;
  const std::vector<uint8_t> bytes = decode_into(state, log);
  EXPECT_EQ(state.previous[1].period, 725);
  EXPECT_EQ(state.idle_frames, 5);  // the four rewrites and the implicit last frame end
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 3),
            (std::vector<uint8_t>{format::period_code(1, 725), 725 & 0xFF}));

  // Every distance from a held period, either way, for each channel while
  // the others hold notes a step apart (a period read from the wrong
  // channel's registers would look held) or far apart (one compared with
  // the wrong channel's would not), alone or with a level written.
  for (const int apart : {1, -40}) {
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      for (int fnum = 560; fnum <= 680; ++fnum) {
        for (const bool level : {false, true}) {
          std::vector<uint8_t> moved;
          for (int other = 1; other <= format::kConvertedChannels; ++other) {
            const std::vector<uint8_t> note = channel_fnum(other, 617 + apart * (other - c));
            moved.insert(moved.end(), note.begin(), note.end());
          }
          moved.push_back(0);
          const std::vector<uint8_t> move = channel_fnum(c, fnum);
          moved.insert(moved.end(), move.begin(), move.end());
          if (level) {
            moved.insert(moved.end(), {static_cast<uint8_t>(1 + format::port_of(c)),
                                       static_cast<uint8_t>(0x4C + format::channel_in_port(c)), 0x10});
          }
          moved.push_back(0);
          ConverterState moved_state;
          const std::vector<uint8_t> product = decode_into(moved_state, moved);
          const std::vector<uint8_t> reference = testing::reference_convert(moved);
          ASSERT_EQ(product, std::vector<uint8_t>(reference.begin() + format::kPreambleSize, reference.end()))
              << "channel " << c << " fnum " << fnum << (level ? " with a level" : "") << " apart " << apart;
        }
      }
    }
  }
}

TEST(FrameRecords, KeyOfChannelSixIsNeverWritten) {
  ConverterState state;
  EXPECT_EQ(decode_into(state, {0, 1, 0x28, 0xF6, 0}), kFirstRecord);
  EXPECT_EQ(state.key[6], 1);
}

}  // namespace
}  // namespace convrt::convert
