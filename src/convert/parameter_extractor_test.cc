/*
 * Checks the level and envelope values of a channel through the whole decoding path, not by
 * calling the extractor. Each test builds a log of register writes, and the frame step at the
 * log's end fills `current`, which is then compared. The expected values therefore include the
 * masks applied when a register is written as well as the sums over the operator slots.
 */
#include "convert/parameter_extractor.h"

#include <gtest/gtest.h>

#include "support/whole_frame.h"

namespace convrt::convert {
namespace {

using testing::decode_into;
using testing::log_of;

struct Registers {
  int reg;
  int value;
};

// Writes through port 0 (channels 1 to 3) and runs the frame step of the
// log's end; returns channel `c`'s values.
ChannelParams extract_with(std::initializer_list<Registers> writes, int c = 1) {
  std::vector<uint8_t> log;
  for (const Registers& w : writes) {
    log.insert(log.end(), {1, static_cast<uint8_t>(w.reg), static_cast<uint8_t>(w.value)});
  }
  ConverterState state;
  decode_into(state, log);
  return state.current[c];
}

// An empty log still runs one frame step. Algorithm 0 takes slot +12 alone: level is 127 ÷ 4 = 31,
// sustain 127 − 0, release 2 × 0 + 1 = 1, and block 0 makes the period 0.
TEST(ParameterExtractor, AllZeroRegisters) {
  ConverterState state;
  decode_into(state, {});
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    EXPECT_EQ(state.current[c], (ChannelParams{0, 31, 0, 0, 0, 127, 1})) << "channel " << c;
  }
}

TEST(ParameterExtractor, ValuesPerAlgorithm) {
  struct Case {
    const char* name;
    std::initializer_list<Registers> writes;
    ChannelParams expected;  // period untouched (0)
  };
  // The first row's level fields are 95, 111, 119 and 127: 452 ÷ 16 gives 28. In the fourth from
  // the end reading upwards from the sustain row's neighbours, divisions round down likewise:
  // release 1 0 0 gives 2 ÷ 3 = 0, plus one.
  const Case cases[] = {
      {"algorithm 7 mean of four",
       {{0xB0, 7}, {0x40, 0x20}, {0x44, 0x10}, {0x48, 0x08}, {0x4C, 0}},
       {0, 28, 0, 0, 0, 127, 1}},
      {"algorithm 0 slot +12 only",
       {{0x4C, 0x7F}, {0x5C, 31}, {0x6C, 9}, {0x7C, 7}, {0x8C, 0xF5}},
       {0, 0, 31, 9, 7, 7, 11}},
      {"algorithm 4 slots +4 and +12",
       {{0xB0, 4}, {0x54, 20}, {0x5C, 11}, {0x84, 0x31}, {0x8C, 0x52}},
       {0, 31, 15, 0, 0, 127 - 32, 4}},
      {"algorithm 4 ignores slot +8",
       {{0xB0, 4}, {0x48, 0x7F}, {0x58, 31}, {0x88, 0xFF}},
       {0, 31, 0, 0, 0, 127, 1}},
      {"algorithm 4 level takes slot +4", {{0xB0, 4}, {0x44, 0x7F}}, {0, 15, 0, 0, 0, 127, 1}},
      {"algorithm 5 release 15 15 15",
       {{0xB0, 5}, {0x84, 15}, {0x88, 15}, {0x8C, 15}},
       {0, 31, 0, 0, 0, 127, 31}},
      {"algorithm 5 release 1 0 0", {{0xB0, 5}, {0x84, 1}}, {0, 31, 0, 0, 0, 127, 1}},
      {"algorithm 6 as 5",
       {{0xB0, 6}, {0x84, 15}, {0x88, 15}, {0x8C, 15}, {0x44, 0x10}},
       {0, 30, 0, 0, 0, 127, 31}},
      {"only the low three bits name the algorithm",
       {{0xB0, 0xF8 | 4}, {0x44, 0x7F}},
       {0, 15, 0, 0, 0, 127, 1}},
      {"attack rate 0xFF counts as 31", {{0x5C, 0xFF}}, {0, 31, 31, 0, 0, 127, 1}},
      {"second decay of slot +12 is not masked", {{0x7C, 0x28}}, {0, 31, 0, 0, 40, 127, 1}},
      {"algorithm 4: slot +4's second decay masked, slot +12's not",
       {{0xB0, 4}, {0x7C, 0x39}, {0x74, 0xFF}},
       {0, 31, 0, 0, 44, 127, 1}},
      {"a second decay above 44 is kept at 44", {{0x7C, 0xFF}}, {0, 31, 0, 0, 44, 127, 1}},
      {"algorithm 7 sustain nibbles",
       {{0xB0, 7}, {0x80, 0xF0}, {0x84, 0xF0}, {0x88, 0xF0}, {0x8C, 0xF0}},
       {0, 31, 0, 0, 0, 7, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract_with(c.writes), c.expected) << c.name;
  }
}

TEST(ParameterExtractor, AlgorithmSixEqualsFive) {
  std::vector<uint8_t> log;
  for (int r = 0x40; r < 0xA0; ++r) {
    // The factor 73 is odd, so the 96 registers all get different values and a wrongly chosen slot
    // would not go unnoticed.
    log.insert(log.end(), {1, static_cast<uint8_t>(r), static_cast<uint8_t>((r * 73 + 11) & 0xFF)});
  }
  std::vector<uint8_t> as_five = log;
  as_five.insert(as_five.end(), {1, 0xB0, 5});
  std::vector<uint8_t> as_six = log;
  as_six.insert(as_six.end(), {1, 0xB0, 6});
  ConverterState five;
  ConverterState six;
  decode_into(five, as_five);
  decode_into(six, as_six);
  EXPECT_EQ(five.current[1], six.current[1]);
}

TEST(ParameterExtractor, ChannelsReadTheirOwnPortAndOffset) {
  ConverterState state;
  // Both channels use algorithm 0, so 0x7F in slot +12 alone brings their level to 0; the channels
  // next to them must stay at 31.
  decode_into(state, log_of({{1, 0x4C + 1, 0x7F},     // channel 5, slot +12
                             {0, 0x4C + 2, 0x7F}}));  // channel 3
  EXPECT_EQ(state.current[5].level, 0);
  EXPECT_EQ(state.current[3].level, 0);
  EXPECT_EQ(state.current[4].level, 31);
  EXPECT_EQ(state.current[1].level, 31);
}

TEST(ParameterExtractor, RatesAreMaskedInBothBanks) {
  std::vector<uint8_t> log;
  for (int port = 0; port < 2; ++port) {
    for (int r = 0; r < 256; ++r) {
      log.insert(log.end(), {static_cast<uint8_t>(1 + port), static_cast<uint8_t>(r), 0xFF});
    }
  }
  ConverterState state;
  decode_into(state, log);
  for (const RegisterBank* bank : {&state.bank0, &state.bank1}) {
    for (int r = 0; r < 256; ++r) {
      // The attack and second decay registers lose their high bits except where the offset is 3,
      // which belongs to no channel. Stopping at 0x7A leaves out slot +12's second decay, so 0x7C
      // keeps 0xFF in the bank; the limit of 44 shows only in the extracted value.
      const bool rate = r >= 0x50 && r <= 0x7A && (r & 3) != 3;
      const bool masked = (r >= 0x60 && r <= 0x6F) || rate;
      EXPECT_EQ((*bank)[r], masked ? 0x1F : 0xFF) << "register " << r;
    }
  }
}

}  // namespace
}  // namespace convrt::convert
