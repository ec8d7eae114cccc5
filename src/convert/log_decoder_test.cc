/*
 * Checks what a register log does to the converter state: its keys, its two banks, and its
 * independence from how the log is cut. The tests before the last pass bytes through `decode_into`
 * and compare fields or whole states. The last drives two `LogDecoder`s directly, each with its
 * own state, writer and sink, so the sides compared share nothing.
 */
#include "convert/log_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/whole_frame.h"

namespace convrt::convert {
namespace {

ConverterState decode(const std::vector<uint8_t>& log, size_t chunk = base::kBlockSize) {
  ConverterState state;
  testing::decode_into(state, log, chunk);
  return state;
}

// The low three bits pick the channel: 0 to 2 give 1 to 3, 3 and 4 both give 4, 5 and 6 stand for
// themselves, and 7 names none. A nonzero high nibble turns the key on, so 0x82 keys channel 3.
TEST(LogDecoder, KeyRegisterFields) {
  struct Case {
    int value;
    int channel;
    int key;
  };
  const Case cases[] = {
      {0xF0, 1, 1}, {0x11, 2, 1}, {0x82, 3, 1}, {0x13, 4, 1}, {0x14, 4, 1},
      {0xF5, 5, 1}, {0x16, 6, 1}, {0x03, 4, 0}, {0x00, 1, 0},
  };
  for (const Case& c : cases) {
    ConverterState state;
    // Each key starts opposite to the expected value, so both a missing write and a stray one
    // show.
    state.key.fill(static_cast<int16_t>(1 - c.key));
    testing::decode_into(state, {1, 0x28, static_cast<uint8_t>(c.value)});
    EXPECT_EQ(state.key[c.channel], c.key) << c.value;
    for (int other = 1; other <= format::kChannels; ++other) {
      if (other != c.channel) {
        EXPECT_EQ(state.key[other], 1 - c.key) << c.value << " keys channel " << other;
      }
    }
  }
  ConverterState no_channel;
  ConverterState nothing;
  testing::decode_into(no_channel, {1, 0x28, 0xF7});
  testing::decode_into(nothing, {});
  // The value still lands in bank 0. With that entry cleared, equal states prove that nothing else
  // changed.
  no_channel.bank0[0x28] = 0;
  EXPECT_EQ(no_channel, nothing);
}

TEST(LogDecoder, WritesReachBothBanks) {
  const ConverterState state = decode(testing::hex("01 22 05 02 B4 C0 01 FF 07 03 77"));
  EXPECT_EQ(state.bank0[0x22], 5);
  EXPECT_EQ(state.bank1[0xB4], 0xC0);
  EXPECT_EQ(state.bank0[0xFF], 7);
}

// 0xF1 keys channel 2 on. Port 1's 0 is stored in bank 1, but the key is taken from bank 0's 0xF1
// again.
TEST(LogDecoder, KeyWriteThroughPortOneRepeatsPortZero) {
  const ConverterState state = decode(testing::hex("01 28 F1 00 02 28 00"));
  EXPECT_EQ(state.bank1[0x28], 0);
  EXPECT_EQ(state.key[2], 1);
  EXPECT_EQ(state.key_previous[2], 1);  // cleared by the re-trigger, then written by the implicit frame
}

TEST(LogDecoder, SameResultWhateverTheReadSizes) {
  std::vector<uint8_t> log = testing::hex("47");
  log.resize(300, 1);
  for (int i = 0; i < 500; ++i) {
    log.push_back(static_cast<uint8_t>(i % 4));
    log.push_back(static_cast<uint8_t>(i * 37));
  }
  const ConverterState whole = decode(log);
  // Pieces of 1 and 2 bytes cut three-byte commands inside; the larger ones still divide the
  // 1300-byte log several times.
  for (const size_t chunk : {1, 2, 3, 255, 256, 257}) {
    EXPECT_EQ(decode(log, chunk), whole) << chunk;
  }
}

// A run of stream writes leaves the state and the output as its commands
// taken one by one do: to the key register through either port (each value
// counts), to the sample register, to a channel's registers, and to the PSG;
// forwards, by steps and backwards through the bank.
TEST(LogDecoder, RunsOfStreamWritesAsTheirCommands) {
  std::mt19937 random(23);
  std::vector<uint8_t> bank(64);
  for (uint8_t& value : bank) {
    value = static_cast<uint8_t>(random());
  }
  const std::vector<std::array<uint8_t, 2>> heads = {{1, 0x28}, {2, 0x28}, {1, 0x2A}, {1, 0xA0},
                                                     {2, 0xA6}, {1, 0xB0}, {1, 0x4C}, {3, 0}};
  for (int trial = 0; trial < 400; ++trial) {
    ConverterState by_runs;
    ConverterState by_commands;
    MemorySink runs_out;
    MemorySink commands_out;
    base::ByteWriter runs_writer(runs_out);
    base::ByteWriter commands_writer(commands_out);
    LogDecoder runs(by_runs, runs_writer);
    LogDecoder commands(by_commands, commands_writer);
    for (int frame = 0; frame < 4; ++frame) {
      for (int r = 0; r < 3; ++r) {
        format::StreamRun run;
        run.head = heads[random() % heads.size()];
        run.size = run.head[0] == 3 ? 2 : 3;
        run.count = random() % 6;
        run.bank = bank.data();
        // UINT64_MAX walks backwards, as unsigned arithmetic wraps it to a step of minus one.
        const uint64_t strides[] = {1, 3, UINT64_MAX};
        run.stride = strides[random() % 3];
        // Keeps the indices inside the 64 bytes: with at most five writes, a backward run from 5
        // ends at 1, and a forward one from 29 by threes ends at 41.
        run.place = run.stride == UINT64_MAX ? 5 + random() % 59 : random() % 30;
        runs.take_run(run);
        for (uint64_t i = 0; i < run.count; ++i) {
          const uint8_t value = bank[run.place + i * run.stride];
          commands.take(run.size == 3 ? format::GymCommand{run.head[0], run.head[1], value}
                                      : format::GymCommand{run.head[0], 0, value});
        }
      }
      runs.take(format::GymCommand{});
      commands.take(format::GymCommand{});
    }
    runs_writer.flush();
    commands_writer.flush();
    ASSERT_EQ(by_runs, by_commands) << "trial " << trial;
    ASSERT_EQ(runs_out.bytes, commands_out.bytes) << "trial " << trial;
  }
}

}  // namespace
}  // namespace convrt::convert
