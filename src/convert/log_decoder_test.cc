#include "convert/log_decoder.h"

#include <gtest/gtest.h>

#include <memory>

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
  no_channel.bank0[0x28] = 0;
  EXPECT_EQ(no_channel, nothing);
}

TEST(LogDecoder, WritesReachBothBanks) {
  const ConverterState state = decode(testing::hex("01 22 05 02 B4 C0 01 FF 07 03 77"));
  EXPECT_EQ(state.bank0[0x22], 5);
  EXPECT_EQ(state.bank1[0xB4], 0xC0);
  EXPECT_EQ(state.bank0[0xFF], 7);
}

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
  for (const size_t chunk : {1, 2, 3, 255, 256, 257}) {
    EXPECT_EQ(decode(log, chunk), whole) << chunk;
  }
}

}  // namespace
}  // namespace convrt::convert
