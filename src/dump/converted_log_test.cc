#include "dump/converted_log.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

#include "logs/raw_log.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/moved_writes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"
#include "vgm_writer.h"

namespace convrt::dump {
namespace {

struct Commands : format::GymCommandVisitor {
  uint64_t count = 0;
  uint64_t frame_ends = 0;
  void command(const format::GymCommand& command) override {
    ++count;
    frame_ends += command.code == format::kFrameEnd ? 1 : 0;
  }
};

/// A GYMX log of `commands`; packed ones are drawn in the program's tests.
std::vector<uint8_t> gymx(const std::vector<uint8_t>& commands) {
  std::vector<uint8_t> bytes(428, 0);
  const std::string mark = "GYMXSong";
  std::copy(mark.begin(), mark.end(), bytes.begin());
  return testing::concat({bytes, commands});
}

TEST(ConvertedLog, TheStreamIsWhatConvrtMakesOfTheRawLog) {
  const std::vector<uint8_t> random = testing::random_log(7, 2000);
  std::vector<uint8_t> marked = testing::hex("47");  // a header mark among the commands after a GYMX header
  marked.resize(300, 0x01);
  marked.insert(marked.end(), random.begin(), random.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> log;
    const char* tags;
  };
  const Case cases[] = {
      {"a GYM log", random, ""},
      {"a GYM log with a header", marked, ""},
      {"a GYM log cut inside a command", testing::hex("0128F0 00 01A0"), ""},
      {"an empty log", {}, ""},
      {"a GYMX log", gymx(random), "Song||"},
      {"a GYMX log whose commands begin with a header mark", gymx(marked), "Song||"},
      {"a VGM log", tools::example_tune_vgm(), "Example Tune|convrt|convrt's developers|"},
      {"a VGZ log", tools::gzipped(tools::example_tune_vgm()), "Example Tune|convrt|convrt's developers|"},
      {"a gzipped GYM log", tools::gzipped(random), ""},
      {"a VGM log ending in a change", tools::short_vgm(), ""},
  };
  for (const Case& c : cases) {
    MemorySource raw_source(c.log);
    MemorySink raw;
    logs::write_raw_log(raw_source, raw);
    MemorySource source(c.log, 5);
    MemorySink stream;
    Commands commands;
    const ConvertedLog converted = convert_whole_log(source, {}, stream, &commands);
    EXPECT_EQ(stream.bytes, testing::reference_convert(raw.bytes)) << c.what;
    std::string tags;
    for (const std::string& tag : converted.tags) {
      tags += tag + "|";
    }
    EXPECT_EQ(tags, c.tags) << c.what;
    EXPECT_EQ(converted.frame_ends, commands.frame_ends) << c.what;
    EXPECT_GT(commands.count, 0U) << c.what;
  }
}

/// A VGM whose DAC streams, three of them, are aimed at registers of
/// `targets` (chip, port, register), started among the log's own writes
/// and waits, forwards and backwards.
struct Target {
  int chip;
  int port;
  int reg;
};
std::vector<uint8_t> streams_vgm(std::mt19937& random, std::span<const Target> targets) {
  const auto pick = [&](uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random);
  };
  std::vector<uint8_t> bank(pick(8, 200));
  for (uint8_t& b : bank) {
    b = static_cast<uint8_t>(pick(0, 255));
  }
  tools::VgmWriter vgm;
  vgm.data_block(0x00, bank);
  for (int id = 0; id < 3; ++id) {
    const Target& target = targets[pick(0, static_cast<uint32_t>(targets.size()) - 1)];
    vgm.stream_setup(id, target.chip, target.port, target.reg);
    vgm.stream_data(id, 0, static_cast<int>(pick(1, 2)), 0);
    vgm.stream_rate(id, pick(0, 1) == 0 ? 8000 : 44100);
  }
  for (int command = 0; command < 30; ++command) {
    switch (pick(0, 3)) {
      case 0:
        vgm.stream_start(static_cast<int>(pick(0, 2)), pick(0, static_cast<uint32_t>(bank.size()) - 1),
                         0x01 | (pick(0, 1) == 1 ? 0x10 : 0) | (pick(0, 1) == 1 ? 0x80 : 0), pick(1, 3000));
        break;
      case 1:
        vgm.write(static_cast<int>(pick(0, 1)), static_cast<int>(pick(0x28, 0xB6)),
                  static_cast<int>(pick(0, 255)));
        break;
      default:
        vgm.wait(pick(1, 2000));
    }
  }
  vgm.end();
  return vgm.bytes();
}

/// The raw log of a VGM, as --raw-log writes it.
std::vector<uint8_t> raw_log_of(const std::vector<uint8_t>& file) {
  MemorySource source(file);
  MemorySink raw;
  logs::write_raw_log(source, raw);
  return raw.bytes;
}

// A VGM's DAC streams reach the conversion as runs of writes, never as
// bytes: aimed at the key register through either port, at the sample
// register, at a channel's frequency, level and algorithm, and at the PSG,
// forwards and backwards, among the log's own writes, the stream is still
// what convrt makes of the raw log.
TEST(ConvertedLog, StreamsToAnyRegisterConvertAsTheirRawLog) {
  std::mt19937 random(41);
  constexpr Target kTargets[] = {{0x02, 0, 0x28}, {0x02, 1, 0x28}, {0x02, 0, 0x2A}, {0x02, 0, 0xA4},
                                 {0x02, 1, 0xA0}, {0x02, 0, 0x40}, {0x02, 0, 0xB0}, {0x00, 0, 0}};
  for (int trial = 0; trial < 60; ++trial) {
    const std::vector<uint8_t> file = streams_vgm(random, kTargets);
    MemorySource source(file);
    MemorySink stream;
    convert_whole_log(source, {}, stream, nullptr);
    ASSERT_EQ(stream.bytes, testing::reference_convert(raw_log_of(file))) << "trial " << trial;
  }
}

// With a choice of channels, the runs of streams aimed at channel registers,
// at channel 6's among them, at the key register and the DAC switch are
// moved write by write, and the stream is the reference's of the raw log
// with its writes moved.
TEST(ConvertedLog, StreamsToAnyRegisterWithAChoiceOfChannels) {
  std::mt19937 random(43);
  constexpr Target kTargets[] = {{0x02, 0, 0x28}, {0x02, 1, 0x28}, {0x02, 0, 0x2A}, {0x02, 1, 0xA6},
                                 {0x02, 1, 0x32}, {0x02, 0, 0x41}, {0x02, 1, 0xB5}, {0x02, 0, 0x2B},
                                 {0x02, 0, 0xA9}, {0x00, 0, 0}};
  for (int trial = 0; trial < 40; ++trial) {
    const std::vector<uint8_t> file = streams_vgm(random, kTargets);
    const std::vector<uint8_t> raw = raw_log_of(file);
    for (const format::ChannelChoice& channels :
         {format::ChannelChoice({1, 2, 3, 4, 6}), format::ChannelChoice({6, 5, 4, 3, 2})}) {
      MemorySource source(file);
      MemorySink stream;
      convert_whole_log(source, {}, stream, nullptr, channels);
      ASSERT_EQ(stream.bytes, testing::reference_convert(testing::moved_writes(raw, channels.list())))
          << "trial " << trial << ", channels " << channels.text();
    }
  }
}

}  // namespace
}  // namespace convrt::dump
