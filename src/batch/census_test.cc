/*
 * Feeds short hand-written logs through a command tee with a census attached and compares the
 * counts with those worked out by hand. The first test covers the kinds of write with channel 6
 * left out and cuts the logs into pieces; the second changes the channel left out and checks the
 * text made from the counts. Bytes go in by write(), and the results are read after finish().
 */
#include "batch/census.h"

#include <gtest/gtest.h>

#include "support/command_bytes.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"

namespace convrt::batch {
namespace {

using testing::concat;
using testing::hex;

TEST(Census, CountsWhatTheStreamLeavesOut) {
  std::vector<uint8_t> header(256, 3);  // PSG writes, were it not a header
  // Without header treatment, the 255 threes left here and the 3 after them would pair up as 128
  // PSG writes; the case expects 1.
  header[0] = 'G';
  const struct {
    const char* name;
    std::vector<uint8_t> log;
    LeftOut counts;
  } cases[] = {
      {"channel 6 operators, frequency, algorithm",
       hex("02 32 01  02 9E 01  02 A2 01  02 A6 01  02 B2 01  02 B6 01"),
       {6, 6, 0, 0, 0}},
      {"channel 6 key on and off", hex("01 28 F6  01 28 06  01 28 F2"), {6, 2, 0, 0, 0}},
      {"channels 3 and 5, and port 0 at channel 6's registers",
       hex("01 32 01  02 31 01  01 A2 01  02 A1 01  02 AE 01  02 A8 01"),
       {6, 0, 0, 0, 0}},
      {"DAC samples and switch", hex("01 2A 80  01 2A 81  01 2B 80  02 2A 80"), {6, 0, 2, 1, 0}},
      {"PSG writes, their operand never a command", hex("03 01  03 02  03 03"), {6, 0, 0, 0, 3}},
      {"a header holds no commands", concat({header, hex("03 00")}), {6, 0, 0, 0, 1}},
      {"stray bytes", hex("04 FF 00 80"), {6, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Pieces of one and two bytes cut the three-byte commands in different places, so the counts
    // must not depend on where a write ends.
    for (const size_t piece : {size_t{1}, size_t{2}, c.log.size()}) {
      MemorySink passed;
      Census census;
      testing::CommandBytes no_commands;
      format::GymCommandTee commands(passed, no_commands, census);
      for (size_t at = 0; at < c.log.size(); at += piece) {
        // The last piece may be short: a log of 9 bytes in pieces of 2 ends with a single byte.
        commands.write(c.log.data() + at, std::min(piece, c.log.size() - at));
      }
      commands.finish();
      // The tee must hand on the log unchanged, stray bytes and header included, whatever the
      // census makes of it.
      EXPECT_EQ(passed.bytes, c.log) << c.name;
      const LeftOut& got = census.left_out();
      EXPECT_EQ(got.channel_writes, c.counts.channel_writes) << c.name << ", by " << piece;
      EXPECT_EQ(got.dac_samples, c.counts.dac_samples) << c.name << ", by " << piece;
      EXPECT_EQ(got.dac_switch, c.counts.dac_switch) << c.name << ", by " << piece;
      EXPECT_EQ(got.psg, c.counts.psg) << c.name << ", by " << piece;
    }
  }
}

TEST(Census, CountsTheWritesOfTheChannelLeftOut) {
  const struct {
    int left_out;
    const char* log;
    uint64_t writes;
  } cases[] = {
      {5, "02 31 01  02 B5 01  02 A5 01  02 A9 01  01 31 01  02 32 01", 3},
      {5, "01 28 F5  01 28 05  02 28 F5  01 28 F4  01 28 F6", 2},
      {1, "01 30 01  01 A4 01  01 28 F0  02 30 01  01 A8 01", 3},
      {4, "02 40 01  01 28 F3  01 28 F4  01 40 01", 3},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> log = hex(c.log);
    MemorySink passed;
    Census census(c.left_out);
    testing::CommandBytes no_commands;
    format::GymCommandTee commands(passed, no_commands, census);
    commands.write(log.data(), log.size());
    commands.finish();
    EXPECT_EQ(census.left_out().channel_writes, c.writes) << c.log;
    // The fixed plural and the zeros fit because no row has a DAC or PSG command or a count of 1.
    EXPECT_EQ(describe(census.left_out()), std::to_string(c.writes) + " channel-" +
                                               std::to_string(c.left_out) +
                                               " writes, 0 DAC samples, 0 DAC switch writes, 0 PSG writes");
  }
  // A count of 1 takes the singular, and 0 the plural like 2.
  EXPECT_EQ(describe(LeftOut{5, 1, 0, 1, 2}),
            "1 channel-5 write, 0 DAC samples, 1 DAC switch write, 2 PSG writes");
}

}  // namespace
}  // namespace convrt::batch
